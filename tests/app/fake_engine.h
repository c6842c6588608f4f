/*
 * A scripted substitute for the PDF engine, used by the app tests. A TFakeEngineScript holds the
 * document each path loads as, the result ApplyProtection returns, and one log shared by every
 * engine its factory makes. Each TFakeEngine reads from that script, appends a line for every
 * call, and keeps its own list of loaded documents with one of them selected. A handle is
 * HANDLE_BASE plus an index into that list, and the log shows the index alone. The script must
 * outlive its engines, because each engine keeps a reference to it.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "engine/engine_interface.h"

// What a substitute document does when loaded, protected and saved.
struct TFakeDocument
{
    // A load fails only when this is 0; any other value loads the document.
    int32_t LoadResult = 1;
    int32_t LoadError = PDF_ERROR_NONE; // LastError left by a failed load
    int32_t Protection = 0;             // IsProtected of the loaded document
    int32_t Pages = 1;
    int32_t SaveResult = 1;
    int32_t Signed = 0; // IsSigned of the loaded document
};

inline std::string Narrow(const std::u16string& text)
{
    // Converts UTF-16 to UTF-8 through QString, so logged paths and passwords read as plain text.
    return QString::fromStdU16String(text).toStdString();
}

inline std::string HexBytes(const std::string& bytes)
{
    // Each byte becomes two uppercase hex digits, high half first: "u" (0x75) gives "75". An empty
    // password gives an empty field.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

// The lines that start with prefix, in order.
inline std::vector<std::string> StartingWith(const std::vector<std::string>& lines,
                                             const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        // rfind from position 0 can match only at the start, so this is a prefix test. An empty
        // prefix matches every line.
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// The script shared by every engine a factory creates, and the log of the
// calls they received: one line per call, e.g. "LoadDocumentFile /in/a.pdf ''".
// Files not in Documents load as the default document.
struct TFakeEngineScript
{
    std::map<std::u16string, TFakeDocument> Documents;
    TFakeDocument Default;
    bool ApplyProtectionResult = true;
    // Every engine from Factory appends here, including its "create" and "release", so a test sees
    // the calls of all engines in one order.
    std::vector<std::string> Calls;
    // Raised by each engine's constructor and lowered by its destructor; 0 means every engine has
    // been released.
    int LiveInstances = 0;

    TPDFEngineFactory Factory();
};

// A substitute engine: documents come from the script, every call is logged.
// The permission checks of ProtectDocument are the real ones.
class TFakeEngine : public TPDFEngine
{
public:
    explicit TFakeEngine(TFakeEngineScript& script) : FScript(script)
    {
        ++FScript.LiveInstances;
        FScript.Calls.push_back("create");
        // Index 0 holds a default document. Queries made before any load answer from it (one page,
        // not protected, not signed), and Selected() has an element to read.
        FDocuments.push_back(TFakeDocument{});
    }
    ~TFakeEngine() override
    {
        --FScript.LiveInstances;
        FScript.Calls.push_back("release");
    }

    int32_t LoadDocumentFile(const std::u16string& fileName,
                             const std::u16string& password) override
    {
        Log("LoadDocumentFile " + Narrow(fileName) + " '" + Narrow(password) + "'");
        const auto found = FScript.Documents.find(fileName);
        // The lookup uses the exact path string; any other path loads as Default.
        return Load(found == FScript.Documents.end() ? FScript.Default : found->second);
    }
    int32_t LoadDocumentStream(DErezaZOZStream& stream, const std::u16string& password) override
    {
        (void)stream;
        Log("LoadDocumentStream '" + Narrow(password) + "'");
        // The stream's bytes are never read: every stream load uses Default.
        return Load(FScript.Default);
    }
    int32_t IsProtected() override
    {
        Log("IsProtected");
        return Selected().Protection;
    }
    int32_t IsSigned() override
    {
        Log("IsSigned");
        return Selected().Signed;
    }
    int32_t CountPages() override
    {
        Log("CountPages");
        return Selected().Pages;
    }
    int32_t SaveDocumentFile(const std::u16string& fileName) override
    {
        Log("SaveDocumentFile " + Narrow(fileName));
        // Nothing is written; the result comes from the selected document's SaveResult.
        SetLastError(PDF_ERROR_NONE);
        return Selected().SaveResult;
    }
    int32_t CurrentDocument() override
    {
        Log("CurrentDocument");
        return HANDLE_BASE + FSelected;
    }
    int32_t DiscardDocument(int32_t handle) override
    {
        // Logged as an index, not as the raw handle.
        Log("DiscardDocument " + std::to_string(handle - HANDLE_BASE));
        if (!IsDocument(handle))
            return 0;
        // A discarded document stays in the list, so later handles keep their indices. Its handle
        // is only remembered, which makes UseDocument and a second discard refuse it.
        FDiscarded.push_back(handle);
        return 1;
    }
    int32_t AddBlankDocument() override
    {
        Log("AddBlankDocument");
        SetLastError(PDF_ERROR_NONE);
        return Append(TFakeDocument{});
    }
    int32_t UseDocument(int32_t handle) override
    {
        Log("UseDocument " + std::to_string(handle - HANDLE_BASE));
        if (!IsDocument(handle))
            return 0;
        FSelected = handle - HANDLE_BASE;
        return 1;
    }

protected:
    bool ApplyProtection(const std::string& ownerPassword, const std::string& userPassword,
                         int32_t strength, int32_t groupA, int32_t groupB) override
    {
        // The passwords are logged in hex, so bytes that are not printable still compare exactly
        // in tests.
        Log("ApplyProtection " + HexBytes(ownerPassword) + " " + HexBytes(userPassword) + " " +
            std::to_string(strength) + " " + std::to_string(groupA) + " " + std::to_string(groupB));
        return FScript.ApplyProtectionResult;
    }

private:
    static constexpr int32_t HANDLE_BASE = 0x58000000;

    void Log(const std::string& call) { FScript.Calls.push_back(call); }
    TFakeDocument& Selected() { return FDocuments[FSelected]; }

    int32_t Load(const TFakeDocument& document)
    {
        // A failed load sets the scripted error and leaves the list and the selection unchanged.
        if (document.LoadResult == 0) {
            SetLastError(document.LoadError);
            return 0;
        }
        SetLastError(PDF_ERROR_NONE);
        Append(document);
        return 1;
    }

    int32_t Append(const TFakeDocument& document)
    {
        FDocuments.push_back(document);
        // The new document becomes selected. After the constructor's default, the first load gets
        // index 1 and handle HANDLE_BASE + 1.
        FSelected = static_cast<int32_t>(FDocuments.size()) - 1;
        return HANDLE_BASE + FSelected;
    }

    bool IsDocument(int32_t handle) const
    {
        const int32_t index = handle - HANDLE_BASE;
        // A handle below HANDLE_BASE gives a negative index and is refused, like one past the end.
        if (index < 0 || index >= static_cast<int32_t>(FDocuments.size()))
            return false;
        for (int32_t discarded : FDiscarded) {
            if (discarded == handle)
                return false;
        }
        return true;
    }

    TFakeEngineScript& FScript;
    std::vector<TFakeDocument> FDocuments;
    std::vector<int32_t> FDiscarded;
    int32_t FSelected = 0;
};

inline TPDFEngineFactory TFakeEngineScript::Factory()
{
    // The lambda captures this script by pointer, so every engine it makes reports into the same
    // log and counters.
    return [this]() -> std::unique_ptr<TPDFEngine> { return std::make_unique<TFakeEngine>(*this); };
}
