#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the command line asks for. Texts are UTF-16 as the engine and the
// locking job take them; an option that was not given is empty (nullopt).
struct TCliOptions
{
    std::optional<std::u16string> UserPassword;
    std::optional<std::string> UserPasswordFile;
    std::optional<std::u16string> OwnerPassword;
    std::optional<std::string> OwnerPasswordFile;
    std::optional<int> Level;
    // Position in the settings dialog's lists: print none/low/high (0-2),
    // change none/assembly/forms/comments/all (0-4).
    std::optional<int> PrintPosition;
    std::optional<int> ChangePosition;
    // The switches --allow names (replaces the four options around it).
    std::optional<std::vector<std::string>> Allow;
    bool Copy = false;
    bool CopyAccess = false;
    std::optional<std::u16string> OutputFolder;
    std::optional<std::u16string> Suffix;
    // An output may replace its own source (never another file of the run).
    bool InPlace = false;
    bool FromSettings = false;
    // Locks digitally signed files too, whose signatures then fail.
    bool AllowSigned = false;
    bool Json = false;
    // How many files are locked at a time (at least 1).
    std::optional<int> Jobs;
    // Folders among the files give every PDF below them.
    bool Recursive = false;
    // More files: one path a line of this file ("-": standard input), or
    // NUL-separated with NulSeparated.
    std::optional<std::string> FilesFrom;
    bool NulSeparated = false;
    bool NextToSource = false;
    // An output that exists already is left alone and its file skipped.
    bool SkipExisting = false;
    // Every check, no file written.
    bool DryRun = false;
    // Opens protected inputs (it must be their owner password); read from
    // OpenPasswordFile ("-": standard input) when given there.
    std::optional<std::u16string> OpenPassword;
    std::optional<std::string> OpenPasswordFile;
    // Writes unprotected copies of protected inputs instead of locking.
    bool Unlock = false;
    // Describes each FILE instead of locking it.
    bool Info = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::u16string> Files;
};

// The options, or an error text naming what is wrong. "--help" and
// "--version" need no files.
struct TCliParse
{
    TCliOptions Options;
    std::string Error;
    bool Ok() const { return Error.empty(); }
};
TCliParse ParseCliOptions(const std::vector<std::string>& arguments);

extern const char* const CLI_USAGE;
// The line after a usage error, instead of the whole help.
extern const char* const CLI_TRY_HELP;
