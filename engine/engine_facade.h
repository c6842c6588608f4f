#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_interface.h"

class TPDFDocument;

// The PDF engine's entry point: owns the open documents, keeps one of them
// selected, hands out numeric handles for them and carries out the engine
// operations on the selected document. An instance always holds at least one
// document: it starts with a blank one, and removing the last document puts
// a new blank one in its place. No operation lets an exception escape.
// The blank document an instance starts with is filled in the first time
// anything looks at it: an instance that loads a file straight away (the
// locking job) never pays for it.
class DErezaZOZ : public TPDFEngine
{
public:
    // Handles are HandleBase + the index into the handle table; 0 is none.
    static constexpr int32_t HandleBase = 0x58000000;

    DErezaZOZ();
    ~DErezaZOZ() override;
    DErezaZOZ(const DErezaZOZ&) = delete;
    DErezaZOZ& operator=(const DErezaZOZ&) = delete;

    int32_t LoadDocumentFile(const std::u16string& fileName,
                             const std::u16string& password) override;
    int32_t LoadDocumentStream(DErezaZOZStream& stream, const std::u16string& password) override;
    int32_t IsProtected() override;
    int32_t IsSigned() override;
    int32_t IsRepaired() override;
    int32_t RemoveProtection(const std::u16string& ownerPassword) override;
    std::u16string Producer() override;
    std::string HeaderVersion() override;
    int32_t CountPages() override;
    int32_t SaveDocumentFile(const std::u16string& fileName) override;
    int32_t CurrentDocument() override;
    int32_t DiscardDocument(int32_t handle) override;
    int32_t AddBlankDocument() override;
    int32_t UseDocument(int32_t handle) override;

    // Writes the selected document into stream as SaveDocumentFile writes it
    // into a file, with the same codes in LastError on failure (what was
    // written stays in the stream).
    int32_t SaveDocumentStream(DErezaZOZStream& stream);
    // 1 when page n of the selected document became its current page.
    int32_t MakePageCurrent(int32_t n);
    // The handle of document, appended to the handle table on first use; 0
    // for none.
    int32_t ObjectHandle(TPDFDocument* document);
    // The open document the handle names, or nullptr (also for the handle
    // of a document that has been discarded).
    TPDFDocument* LookupDocument(int32_t handle);
    // The selected document.
    TPDFDocument& SelectedDocument() { return Filled(*FSelected); }
    int32_t DocumentCount() const { return static_cast<int32_t>(FDocuments.size()); }

protected:
    bool ApplyProtection(const std::string& ownerPassword, const std::string& userPassword,
                         int32_t strength, int32_t groupA, int32_t groupB) override;

private:
    // A new blank document with its information entries, or nullptr.
    std::unique_ptr<TPDFDocument> NewBlankDocument() const;
    // Makes document a blank one with its information entries; false when
    // that failed part way.
    bool FillBlank(TPDFDocument& document) const;
    // document, with the blank set-up done first when it is still pending.
    TPDFDocument& Filled(TPDFDocument& document);
    TPDFDocument* HandleTarget(int32_t handle) const;
    void Select(TPDFDocument* document);
    int32_t IndexOf(const TPDFDocument* document) const;
    // Stamps the selected document's ModDate and writes it with write,
    // setting LastError from what the writer left in the document.
    int32_t SaveDocument(const std::function<bool(TPDFDocument&)>& write);

    std::vector<std::unique_ptr<TPDFDocument>> FDocuments;
    TPDFDocument* FSelected = nullptr;
    // Entries are never removed or reordered, so handles keep their numbers;
    // a discarded document's entry is cleared.
    std::vector<TPDFDocument*> FHandles;
    // The starting blank document while its set-up has not run yet.
    TPDFDocument* FPendingBlank = nullptr;
};

// The engine class the application instantiates.
class DErezaZOZ0816 : public DErezaZOZ
{};
