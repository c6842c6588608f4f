#include "engine/xml_library.h"

#include <dlfcn.h>

namespace {

template <typename T>
bool Resolve(void* handle, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(handle, name));
    return function != nullptr;
}

const TXmlLibrary* Open()
{
    // Kept open for the rest of the process: documents may be edited at any time.
    void* handle = dlopen(DAVOVA_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    static TXmlLibrary library;
    void (*initParser)() = nullptr;
    xmlFreeFunc* free = nullptr;
    const bool complete =
        Resolve(handle, "xmlInitParser", initParser) &&
        Resolve(handle, "xmlAddChild", library.AddChild) &&
        Resolve(handle, "xmlDocDumpFormatMemoryEnc", library.DocDumpFormatMemoryEnc) &&
        Resolve(handle, "xmlFreeDoc", library.FreeDoc) &&
        Resolve(handle, "xmlFreeNode", library.FreeNode) &&
        Resolve(handle, "xmlNewDoc", library.NewDoc) &&
        Resolve(handle, "xmlNewDocNode", library.NewDocNode) &&
        Resolve(handle, "xmlNewDocPI", library.NewDocPI) &&
        Resolve(handle, "xmlNewDocTextLen", library.NewDocTextLen) &&
        Resolve(handle, "xmlNewNs", library.NewNs) &&
        Resolve(handle, "xmlReadMemory", library.ReadMemory) &&
        Resolve(handle, "xmlSearchNs", library.SearchNs) &&
        Resolve(handle, "xmlSetNs", library.SetNs) &&
        Resolve(handle, "xmlSetNsProp", library.SetNsProp) &&
        Resolve(handle, "xmlUnlinkNode", library.UnlinkNode) &&
        Resolve(handle, "xmlXPathEvalExpression", library.XPathEvalExpression) &&
        Resolve(handle, "xmlXPathFreeContext", library.XPathFreeContext) &&
        Resolve(handle, "xmlXPathFreeObject", library.XPathFreeObject) &&
        Resolve(handle, "xmlXPathNewContext", library.XPathNewContext) &&
        Resolve(handle, "xmlXPathRegisterNs", library.XPathRegisterNs) &&
        // xmlFree is a variable holding the deallocator.
        Resolve(handle, "xmlFree", free) && *free != nullptr;
    if (!complete)
        return nullptr;
    library.Free = *free;
    // libxml2 sets up its global state here, which must not run on two
    // threads at once; the caller's one-time initialisation guarantees that.
    initParser();
    return &library;
}

} // namespace

const TXmlLibrary* XmlLibrary()
{
    static const TXmlLibrary* const library = Open();
    return library;
}
