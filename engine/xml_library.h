#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

// The libxml2 functions the engine uses, reached through a library opened on
// first use rather than linked: only XMP editing needs libxml2, a lock rarely
// does, and loading it (with the Unicode library behind it) at every start
// costs more than locking a small file.
struct TXmlLibrary
{
    decltype(&xmlAddChild) AddChild;
    decltype(&xmlDocDumpFormatMemoryEnc) DocDumpFormatMemoryEnc;
    decltype(&xmlFreeDoc) FreeDoc;
    decltype(&xmlFreeNode) FreeNode;
    decltype(&xmlNewDoc) NewDoc;
    decltype(&xmlNewDocNode) NewDocNode;
    decltype(&xmlNewDocPI) NewDocPI;
    decltype(&xmlNewDocTextLen) NewDocTextLen;
    decltype(&xmlNewNs) NewNs;
    decltype(&xmlReadMemory) ReadMemory;
    decltype(&xmlSearchNs) SearchNs;
    decltype(&xmlSetNs) SetNs;
    decltype(&xmlSetNsProp) SetNsProp;
    decltype(&xmlUnlinkNode) UnlinkNode;
    decltype(&xmlXPathEvalExpression) XPathEvalExpression;
    decltype(&xmlXPathFreeContext) XPathFreeContext;
    decltype(&xmlXPathFreeObject) XPathFreeObject;
    decltype(&xmlXPathNewContext) XPathNewContext;
    decltype(&xmlXPathRegisterNs) XPathRegisterNs;
    // libxml2's deallocator, which frees what its serialiser returns.
    xmlFreeFunc Free;
};

// libxml2, opened and initialised the first time it is asked for (once, even
// from several threads at a time); nullptr when it cannot be opened or lacks a
// function, which leaves XMP editing unavailable.
const TXmlLibrary* XmlLibrary();
