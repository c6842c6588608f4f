#include "app/gui/engine_factory.h"

namespace {

// Stands in until the engine facade is linked here: it holds only its blank
// document and loads nothing, so every file is refused as unreadable and no
// run writes a file.
class TUnavailableEngine : public TPDFEngine {
public:
    int32_t LoadDocumentFile(const std::u16string&, const std::u16string&) override { return Refuse(); }
    int32_t LoadDocumentStream(DErezaZOZStream&, const std::u16string&) override { return Refuse(); }
    int32_t IsProtected() override { return 0; }
    int32_t CountPages() override { return 0; }
    int32_t SaveDocumentFile(const std::u16string&) override { return 0; }
    int32_t CurrentDocument() override { return BLANK_DOCUMENT; }
    int32_t DiscardDocument(int32_t) override { return 0; }
    int32_t AddBlankDocument() override { return 0; }
    int32_t UseDocument(int32_t handle) override { return handle == BLANK_DOCUMENT ? 1 : 0; }

protected:
    bool ApplyProtection(const std::string&, const std::string&, int32_t, int32_t, int32_t) override { return false; }

private:
    static constexpr int32_t BLANK_DOCUMENT = 0x58000000;

    int32_t Refuse()
    {
        SetLastError(PDF_ERROR_NOT_A_PDF);
        return 0;
    }
};

} // namespace

TPDFEngineFactory ProgramEngineFactory()
{
    return [] { return std::unique_ptr<TPDFEngine>(std::make_unique<TUnavailableEngine>()); };
}
