/*
 * Renders a TDocumentFacts record two ways: an indented label-and-value block for people, and a
 * single JSON object built by string appends. Both forms share the same helpers for protection and
 * permissions. Both leave out what could not be known: the text form drops lines, and the JSON
 * form writes null. Protection details appear only when the security handler is supported, and
 * opening details only when the file opened.
 */
#include "cli/info_record.h"

#include <vector>

#include "app/file_name_display.h"
#include "cli/outcome_printer.h"
#include "engine/objects/text_conversions.h"

namespace {

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

std::string Joined(const std::vector<std::string>& names, const std::string& separator)
{
    std::string text;
    for (const std::string& name : names)
        text.append(text.empty() ? "" : separator).append(name);
    return text;
}

std::string ProtectionLine(const TProtectionFacts& protection)
{
    if (!protection.Protected)
        return "no";
    if (!protection.Supported)
        return "yes (a security handler this program does not open)";
    // The level name may be empty; the line then goes straight to the revision, e.g. "yes
    // (revision 4, 128-bit " followed by the cipher and ")".
    const std::string name = ProtectionLevelName(protection);
    std::string line = "yes (";
    if (!name.empty())
        line.append(name).append(": ");
    line.append("revision ").append(std::to_string(protection.Revision)).append(", ");
    line.append(std::to_string(protection.KeyLength)).append("-bit ");
    return line.append(ProtectionCipher(protection)).append(")");
}

std::string JsonList(const std::vector<std::string>& names)
{
    std::string json = "[";
    for (const std::string& name : names)
        json.append(json.size() > 1 ? "," : "").append(JsonString(name));
    return json + "]";
}

std::string OrNull(bool known, const std::string& json)
{
    return known ? json : "null";
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

} // namespace

std::string InfoText(const TDocumentFacts& facts)
{
    const TProtectionFacts& protection = facts.Protection;
    std::string text = ShownName(facts.File) + "\n";
    text.append("  protected:            ").append(ProtectionLine(protection)).append("\n");
    // The permission and metadata lines are left out only for a protected file whose handler is
    // unsupported; an unprotected file still shows them, with "no" for metadata.
    if (!protection.Protected || protection.Supported) {
        const std::vector<std::string> allowed = UserAllowedSwitches(protection);
        text.append("  user password allows: ").append(Joined(allowed, ", "));
        text.append(allowed.empty() ? "nothing\n" : "\n");
        text.append("  metadata encrypted:   ");
        text.append(YesNo(protection.Protected && protection.MetadataEncrypted)).append("\n");
    }
    // A file that did not open ends here with its reason, so signed, pages and producer appear
    // only for opened files.
    if (!facts.Opened) {
        text.append("  not opened:           ").append(facts.Reason).append("\n");
        return text;
    }
    text.append("  signed:               ").append(YesNo(facts.Signed.value_or(false)));
    text.append("\n  pages:                ").append(std::to_string(facts.Pages.value_or(0)));
    text.append("\n  producer:             ");
    return text.append(TextToUtf8(facts.Producer.value_or(u""))).append("\n");
}

std::string InfoJson(const TDocumentFacts& facts)
{
    const TProtectionFacts& protection = facts.Protection;
    // known matches the text form's condition for permissions and metadata; revision, cipher and
    // key length use levelKnown instead and are null unless the handler is supported.
    const bool known = !protection.Protected || protection.Supported;
    const bool levelKnown = protection.Supported;
    const std::string level = ProtectionLevelName(protection);
    std::string json = "{\"version\":" + std::to_string(JSON_FORMAT_VERSION);
    json.append(",\"kind\":\"info\",\"file\":").append(JsonName(facts.File));
    json.append(",\"protected\":").append(Bool(protection.Protected));
    // level is null whenever its name is empty, whatever Supported says.
    json.append(",\"level\":").append(OrNull(!level.empty(), JsonString(level)));
    json.append(",\"revision\":").append(OrNull(levelKnown, std::to_string(protection.Revision)));
    json.append(",\"cipher\":")
        .append(OrNull(levelKnown, JsonString(ProtectionCipher(protection))));
    json.append(",\"key_length\":")
        .append(OrNull(levelKnown, std::to_string(protection.KeyLength)));
    json.append(",\"allowed\":").append(OrNull(known, JsonList(UserAllowedSwitches(protection))));
    json.append(",\"metadata_encrypted\":")
        .append(OrNull(known, Bool(protection.Protected && protection.MetadataEncrypted)));
    json.append(",\"opened\":").append(Bool(facts.Opened));
    json.append(",\"signed\":").append(OrNull(facts.Opened, Bool(facts.Signed.value_or(false))));
    json.append(",\"pages\":")
        .append(OrNull(facts.Opened, std::to_string(facts.Pages.value_or(0))));
    const std::string producer = TextToUtf8(facts.Producer.value_or(u""));
    // An empty producer is written as null, while the text form prints an empty value.
    json.append(",\"producer\":").append(OrNull(!producer.empty(), JsonString(producer)));
    json.append(",\"code\":").append(std::to_string(facts.Code));
    const std::string code = FailureCode(facts.Failure);
    json.append(",\"reason_code\":").append(OrNull(!code.empty(), JsonString(code)));
    json.append(",\"reason\":").append(OrNull(!facts.Reason.empty(), JsonString(facts.Reason)));
    return json + "}";
}
