/*
 * Reads the command-line arguments into a TCliOptions and finds the first thing wrong with them.
 * TArgumentReader walks the arguments once, sorting each into a file, a flag switch or an option
 * with a value, and records only the first error. ParseCliOptions then runs cross-option checks
 * unless reading failed or help or version was asked for. The word tables turn option values into
 * the list positions and level numbers the options store.
 */
#include "cli/cli_options.h"

#include <string_view>

#include "cli/allow_list.h"
#include "cli/protected_inputs.h"
#include "engine/objects/file_name_text.h"
#include "engine/objects/text_conversions.h"

// Help text printed for --help; keep its option names in step with the tables in ReadOption and
// the value checks in ReadValueOption.
const char* const CLI_USAGE =
    "usage: davova-lock [-h | --help] [-V | --version]\n"
    "       davova-lock [--user PW | --user-file F] [--owner PW | --owner-file F]\n"
    "                   [--level LEVEL] [--allow LIST | --print none|low|high\n"
    "                   --change none|assembly|forms|comments|all --copy --copy-access]\n"
    "                   [--output DIR] [--suffix TEXT] [--from-settings] [--json]\n"
    "                   [--jobs N] [--in-place] [--allow-signed] [-r | --recursive]\n"
    "                   [--files-from LIST [-0]] [--next-to-source] [--skip-existing]\n"
    "                   [--dry-run] [--password PW | --password-file F] FILE...\n"
    "       davova-lock --unlock (--password PW | --password-file F) [options] FILE...\n"
    "       davova-lock --info [--password PW | --password-file F] [--json] FILE...\n"
    "\n"
    "Locks every FILE into DIR (default: the current folder) as NAME + suffix + \".pdf\"\n"
    "(default suffix \"-Locked\"), with a user password (to open) and/or an owner\n"
    "password (to lift restrictions). Nothing is allowed unless granted:\n"
    "--print, --change, --copy (copying), --copy-access (copying for accessibility),\n"
    "or --allow with a comma-separated LIST of print-low, print-high (implies\n"
    "print-low), modify, copy, annotate, fill-forms, copy-access, assemble.\n"
    "--from-settings starts from the desktop program's settings (permissions, level,\n"
    "default passwords); options given override them.\n"
    "Passwords on the command line are visible to other users of this machine:\n"
    "--user-file/--owner-file read the first line of F (\"-\" = standard input);\n"
    "an empty first line is an error: an empty password must be typed (--user '').\n"
    "With no password option, davova-lock asks for them on its terminal (each typed\n"
    "twice, not shown).\n"
    "A digitally signed FILE fails, since locking invalidates its signatures,\n"
    "unless --allow-signed is given.\n"
    "--jobs N locks up to N files at a time (default: one per processor core); the\n"
    "lines come out in FILE order either way.\n"
    "\n"
    "LEVEL (number or name), cipher, and the readers that open it:\n"
    "  0 rc4-40      40-bit RC4           Acrobat 3 and later (weak: readers before 2005)\n"
    "  1 rc4-128     128-bit RC4          Acrobat 5 and later (weak: readers before 2005)\n"
    "  2 aes-128     128-bit AES          Acrobat 7 and later\n"
    "  3 aes-256-r5  256-bit AES, rev. 5  Acrobat 9 and later; withdrawn, some current\n"
    "                                     readers refuse it\n"
    "  4 aes-256     256-bit AES, rev. 6  Acrobat X and later, every current reader\n"
    "                                     (the default)\n"
    "Level 4 is recommended: it is the only one PDF 2.0 does not deprecate, its\n"
    "password check is deliberately slow (a password guess costs far more than at\n"
    "the other levels), and it keeps passwords as typed (UTF-8). Levels 0-2 store\n"
    "passwords in PDFDocEncoding and refuse a character it lacks. --from-settings\n"
    "uses the stored level unless --level is given.\n"
    "\n"
    "-r locks every PDF below a folder FILE (names ending in .pdf, or starting with\n"
    "%PDF-), its subfolders recreated under DIR. --files-from LIST adds the paths\n"
    "listed in LIST (\"-\" = standard input), one a line or NUL-separated with -0.\n"
    "--next-to-source writes each output beside its FILE. --skip-existing leaves an\n"
    "existing output alone (the FILE is skipped). --dry-run checks everything and\n"
    "writes nothing. DIR is created when missing.\n"
    "\n"
    "--password/--password-file opens protected FILEs with their owner password\n"
    "(for a FILE locked with a user password alone, that one): they are locked\n"
    "again with the new passwords, level and permissions, or with --unlock written\n"
    "without protection. --info describes each FILE (protection, permissions,\n"
    "signatures, pages, producer) and writes nothing.\n"
    "\n"
    "A FILE is never written over: one whose output would replace another FILE or an\n"
    "earlier FILE's output fails; --in-place lets an output replace its own FILE\n"
    "(empty suffix, DIR = its folder). A symbolic link at an output is replaced by\n"
    "the output, never written through; outputs get no wider permissions than FILE.\n"
    "Exit status: 0 all files locked, 1 some failed (or the outputs could not be\n"
    "flushed to disk), 2 usage or settings error; interrupted: 130 (SIGINT), 143\n"
    "(SIGTERM), 141 (standard output closed), the outputs in progress removed.\n";

const char* const CLI_TRY_HELP = "Try 'davova-lock --help' for more information.";

namespace {

// A word's index in these tables is the value stored: print none/low/high is 0-2, and change none
// through all is 0-4.
const char* const PRINT_WORDS[] = {"none", "low", "high"};
// LEVEL_NAMES and LEVEL_NUMBERS are parallel, so "aes-128" and "2" both give level 2.
const char* const LEVEL_NAMES[] = {"rc4-40", "rc4-128", "aes-128", "aes-256-r5", "aes-256"};
const char* const LEVEL_NUMBERS[] = {"0", "1", "2", "3", "4"};
const char* const CHANGE_WORDS[] = {"none", "assembly", "forms", "comments", "all"};

// Returns the index of the first entry that equals word exactly (case matters), or nullopt; for
// example, "forms" in CHANGE_WORDS gives 2.
template <size_t N>
std::optional<int> WordPosition(std::string_view word, const char* const (&words)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (word == words[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// More threads than this only add memory: every file in hand is held whole.
constexpr int MAX_JOBS = 256;

std::optional<int> JobCount(const std::string& value)
{
    // Only one to three decimal digits pass, so std::stoi cannot throw or overflow; "1000", "-1"
    // and "" are rejected here.
    if (value.empty() || value.size() > 3 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int count = std::stoi(value);
    // The range check then refuses "0" and values above MAX_JOBS, such as "300"; "007" is accepted
    // as 7.
    if (count < 1 || count > MAX_JOBS)
        return std::nullopt;
    return count;
}

// Holds references to the argument list and to the parse result, so it must not outlive either;
// FNext is the one cursor shared by ReadAll and TakeValue.
class TArgumentReader
{
public:
    TArgumentReader(const std::vector<std::string>& arguments, TCliParse& parse)
        : FArguments(arguments), FParse(parse)
    {
    }

    void ReadAll();

private:
    bool ReadOption(std::string_view name, const std::optional<std::string>& attached);
    bool ReadValueOption(std::string_view name, const std::string& value);
    // The value of an option that takes one: attached with "=" or the next
    // argument.
    std::optional<std::string> TakeValue(std::string_view name,
                                         const std::optional<std::string>& attached);
    // Keeps only the first error, so later failures in the same run do not replace the message the
    // user sees first.
    void Fail(const std::string& error)
    {
        if (FParse.Error.empty())
            FParse.Error = error;
    }

    const std::vector<std::string>& FArguments;
    TCliParse& FParse;
    // Index of the next unread argument; TakeValue advances it when an option's value is the
    // following argument.
    size_t FNext = 0;
};

void TArgumentReader::ReadAll()
{
    bool optionsEnded = false;
    // Reading stops at the first error, leaving later arguments unread.
    while (FNext < FArguments.size() && FParse.Ok()) {
        const std::string& argument = FArguments[FNext++];
        // An argument is a file when it follows "--", is "-" alone, or does not start with '-'.
        if (optionsEnded || argument == "-" || argument.rfind('-', 0) != 0) {
            FParse.Options.Files.push_back(FileNameToText(argument));
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            // The name ends at the first '=': "--level=2" gives name "--level" and attached value
            // "2", "--suffix=a=b" attaches "a=b", and "--user=" attaches an empty value.
            const size_t equals = argument.find('=');
            const std::optional<std::string> attached =
                equals == std::string::npos ? std::nullopt
                                            : std::optional(argument.substr(equals + 1));
            // A false return means the name is in neither table; the message repeats the whole
            // argument, value included.
            if (!ReadOption(std::string_view(argument).substr(0, equals), attached))
                Fail("unknown option " + argument);
        }
    }
}

bool TArgumentReader::ReadOption(std::string_view name, const std::optional<std::string>& attached)
{
    TCliOptions& options = FParse.Options;
    // Flag switches, each pointing at the bool it sets; giving one twice has the same effect as
    // giving it once.
    const std::pair<const char*, bool*> switches[] = {
        {"--copy", &options.Copy},
        {"--copy-access", &options.CopyAccess},
        {"--from-settings", &options.FromSettings},
        {"--allow-signed", &options.AllowSigned},
        {"--json", &options.Json},
        {"--help", &options.Help},
        {"-h", &options.Help},
        {"--version", &options.Version},
        {"-V", &options.Version},
        {"--in-place", &options.InPlace},
        {"--recursive", &options.Recursive},
        {"-r", &options.Recursive},
        {"-0", &options.NulSeparated},
        {"--next-to-source", &options.NextToSource},
        {"--skip-existing", &options.SkipExisting},
        {"--dry-run", &options.DryRun},
        {"--unlock", &options.Unlock},
        {"--info", &options.Info},
    };
    for (const auto& [switchName, value] : switches) {
        if (name == switchName) {
            // A value attached to a switch is an error, yet the switch is still set and true is
            // returned, so it is not also reported as unknown.
            if (attached)
                Fail(std::string(name) + " takes no value");
            *value = true;
            return true;
        }
    }
    // Options that take a value, read through TakeValue and stored by ReadValueOption.
    const char* const valueNames[] = {
        "--user",       "--user-file", "--owner",    "--owner-file",   "--level",
        "--print",      "--change",    "--output",   "--suffix",       "--jobs",
        "--files-from", "--allow",     "--password", "--password-file"};
    for (const char* valueName : valueNames) {
        if (name == valueName) {
            if (const std::optional<std::string> value = TakeValue(name, attached))
                return ReadValueOption(name, *value);
            // A missing value has already been recorded by TakeValue's Fail; returning true keeps
            // the name from counting as unknown.
            return true;
        }
    }
    return false;
}

std::optional<std::string> TArgumentReader::TakeValue(std::string_view name,
                                                      const std::optional<std::string>& attached)
{
    if (attached)
        return attached;
    // The next argument is taken whatever it looks like: "--user --copy" makes "--copy" the
    // password and sets no switch.
    if (FNext < FArguments.size())
        return FArguments[FNext++];
    Fail(std::string(name) + " needs a value");
    return std::nullopt;
}

// Stores one value, and a repeated option replaces the earlier value. Passwords and the suffix are
// converted from UTF-8 to UTF-16, and the output folder goes through FileNameToText. The
// password-file and list-file paths are kept as given.
bool TArgumentReader::ReadValueOption(std::string_view name, const std::string& value)
{
    TCliOptions& options = FParse.Options;
    if (name == "--user")
        options.UserPassword = Utf8ToText(value);
    else if (name == "--user-file")
        options.UserPasswordFile = value;
    else if (name == "--owner")
        options.OwnerPassword = Utf8ToText(value);
    else if (name == "--owner-file")
        options.OwnerPasswordFile = value;
    else if (name == "--output")
        options.OutputFolder = FileNameToText(value);
    else if (name == "--allow") {
        // A list with an unknown or empty name leaves Allow as nullopt and records the error.
        options.Allow = ParseAllowList(value);
        if (!options.Allow)
            Fail("--allow takes a comma-separated list of print-low, print-high, modify, copy, "
                 "annotate, fill-forms, copy-access, assemble");
    } else if (name == "--files-from")
        options.FilesFrom = value;
    else if (name == "--password")
        options.OpenPassword = Utf8ToText(value);
    else if (name == "--password-file")
        options.OpenPasswordFile = value;
    else if (name == "--suffix")
        options.Suffix = Utf8ToText(value);
    else if (name == "--level") {
        // Digits are tried first, then names; anything else, such as "02" or "AES-128", leaves
        // Level empty.
        options.Level = WordPosition(value, LEVEL_NUMBERS);
        if (!options.Level)
            options.Level = WordPosition(value, LEVEL_NAMES);
        if (!options.Level)
            Fail("--level takes 0-4 or rc4-40, rc4-128, aes-128, aes-256-r5, aes-256");
    } else if (name == "--print") {
        // "full" is how qpdf spells "high".
        options.PrintPosition = WordPosition(value == "full" ? "high" : value, PRINT_WORDS);
        if (!options.PrintPosition)
            Fail("--print takes none, low or high");
    } else if (name == "--jobs") {
        // JobCount accepts 1 to MAX_JOBS; any other text leaves Jobs empty and records an error.
        options.Jobs = JobCount(value);
        if (!options.Jobs)
            Fail("--jobs takes a whole number from 1 to " + std::to_string(MAX_JOBS));
    } else if (name == "--change") {
        options.ChangePosition = WordPosition(value, CHANGE_WORDS);
        if (!options.ChangePosition)
            Fail("--change takes none, assembly, forms, comments or all");
    }
    // Always true: the name came from valueNames, so problems with the value go through Fail
    // instead.
    return true;
}

} // namespace

// Returns the options with an empty Error when all checks pass; otherwise Error names the first
// problem found.
TCliParse ParseCliOptions(const std::vector<std::string>& arguments)
{
    TCliParse parse;
    TArgumentReader(arguments, parse).ReadAll();
    TCliOptions& options = parse.Options;
    // Help and version requests skip the checks below, so "--help" alone needs no FILE.
    if (!parse.Ok() || options.Help || options.Version)
        return parse;
    // The checks run in this order and only the first conflict is reported; an absent optional
    // never equals "-", so those tests apply only when the option was given.
    if (options.UserPassword && options.UserPasswordFile)
        parse.Error = "give --user or --user-file, not both";
    else if (options.OwnerPassword && options.OwnerPasswordFile)
        parse.Error = "give --owner or --owner-file, not both";
    else if (options.UserPasswordFile == "-" && options.OwnerPasswordFile == "-")
        parse.Error = "only one of --user-file and --owner-file can read standard input";
    else if (options.Allow && (options.PrintPosition || options.ChangePosition || options.Copy ||
                               options.CopyAccess))
        parse.Error = "give --allow or --print/--change/--copy/--copy-access, not both";
    else if (options.OutputFolder && options.NextToSource)
        parse.Error = "give --output or --next-to-source, not both";
    else if (options.FilesFrom == "-" &&
             (options.UserPasswordFile == "-" || options.OwnerPasswordFile == "-"))
        parse.Error = "--files-from - and a password file - cannot both read standard input";
    else if (const std::string error = ProtectedInputOptionsError(options); !error.empty())
        parse.Error = error;
    else if (options.Files.empty() && !options.FilesFrom)
        parse.Error = "no FILE given";
    return parse;
}
