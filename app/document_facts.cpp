#include "app/document_facts.h"

#include <memory>

#include "app/file_outcome.h"
#include "engine/objects/memory_stream.h"

namespace {

struct TSwitchBit
{
    const char* Name;
    uint32_t Bit;
    // The bit a revision 2 reader reads the switch from.
    uint32_t Revision2Bit;
};

constexpr TSwitchBit SwitchBits[] = {
    {"print-low", 0x4, 0x4},      {"print-high", 0x800, 0x4}, {"modify", 0x8, 0x8},
    {"copy", 0x10, 0x10},         {"annotate", 0x20, 0x20},   {"fill-forms", 0x100, 0x20},
    {"copy-access", 0x200, 0x10}, {"assemble", 0x400, 0x8},
};

void ReadOpenedDocument(TPDFEngine& engine, TDocumentFacts& facts)
{
    facts.Opened = true;
    facts.Pages = engine.CountPages();
    facts.Signed = engine.IsSigned() == 1;
    facts.Producer = engine.Producer();
    const std::string version = engine.HeaderVersion();
    if (!version.empty())
        facts.HeaderVersion = version;
}

// The facts of what engine just loaded (loaded: the load's result).
TDocumentFacts LoadedFacts(TPDFEngine& engine, const std::u16string& name, bool loaded)
{
    TDocumentFacts facts;
    facts.File = name;
    facts.Code = engine.LastError();
    facts.Protection = engine.LastLoadProtection();
    if (loaded) {
        ReadOpenedDocument(engine, facts);
        return facts;
    }
    TFileOutcome outcome;
    outcome.File = name;
    outcome.Code = facts.Code;
    DescribeRefusal(outcome, false, 0, engine.LastLoadFoundHeader());
    facts.Failure = outcome.Failure;
    facts.Reason = outcome.Reason;
    return facts;
}

} // namespace

TDocumentFacts GatherDocumentFacts(const std::u16string& file, const std::u16string& password,
                                   const TPDFEngineFactory& createEngine)
{
    const std::unique_ptr<TPDFEngine> engine = createEngine();
    const bool loaded = engine->LoadDocumentFile(file, password) == 1;
    return LoadedFacts(*engine, file, loaded);
}

TDocumentFacts GatherDocumentFactsFromBytes(const std::string& data, const std::u16string& name,
                                            const std::u16string& password,
                                            const TPDFEngineFactory& createEngine)
{
    const std::unique_ptr<TPDFEngine> engine = createEngine();
    DErezaZOZMemoryStream stream(data);
    const bool loaded = engine->LoadDocumentStream(stream, password) == 1;
    return LoadedFacts(*engine, name, loaded);
}

std::string ProtectionLevelName(const TProtectionFacts& protection)
{
    if (!protection.Supported)
        return "";
    const int32_t revision = protection.Revision;
    const int32_t bits = protection.KeyLength;
    if (revision == 2 && bits == 40 && !protection.Aes)
        return "rc4-40";
    if (revision == 3 && bits == 128 && !protection.Aes)
        return "rc4-128";
    if (revision == 4 && bits == 128 && protection.Aes)
        return "aes-128";
    if (revision == 5)
        return "aes-256-r5";
    if (revision == 6)
        return "aes-256";
    return "";
}

std::string ProtectionCipher(const TProtectionFacts& protection)
{
    return protection.Aes ? "AES" : "RC4";
}

std::vector<std::string> AllowedSwitches(int32_t permissions, int32_t revision)
{
    const auto p = static_cast<uint32_t>(permissions);
    std::vector<std::string> names;
    for (const TSwitchBit& bit : SwitchBits) {
        if ((p & (revision == 2 ? bit.Revision2Bit : bit.Bit)) != 0)
            names.emplace_back(bit.Name);
    }
    return names;
}

std::vector<std::string> UserAllowedSwitches(const TProtectionFacts& protection)
{
    return protection.Protected ? AllowedSwitches(protection.Permissions, protection.Revision)
                                : AllowedSwitches(-1, 6);
}
