#include "cli/protected_inputs.h"

#include "cli/password_file.h"

namespace {

bool GivesNewProtection(const TCliOptions& options)
{
    return options.UserPassword || options.UserPasswordFile || options.OwnerPassword ||
           options.OwnerPasswordFile || options.Level || options.Allow || options.PrintPosition ||
           options.ChangePosition || options.Copy || options.CopyAccess || options.FromSettings;
}

bool GivesOutputs(const TCliOptions& options)
{
    return options.OutputFolder || options.NextToSource || options.Suffix || options.InPlace ||
           options.SkipExisting || options.DryRun || options.AllowSigned;
}

} // namespace

std::string ProtectedInputOptionsError(const TCliOptions& options)
{
    const bool password = options.OpenPassword || options.OpenPasswordFile;
    if (options.OpenPassword && options.OpenPasswordFile)
        return "give --password or --password-file, not both";
    if (options.OpenPasswordFile == "-" &&
        (options.UserPasswordFile == "-" || options.OwnerPasswordFile == "-" ||
         options.FilesFrom == "-"))
        return "only one of --password-file, --user-file, --owner-file and --files-from can "
               "read standard input";
    if (options.Info && options.Unlock)
        return "give --info or --unlock, not both";
    if (options.Info && (GivesNewProtection(options) || GivesOutputs(options)))
        return "--info writes nothing: give it no passwords, level, permissions or outputs "
               "(only --password or --password-file)";
    if (options.Unlock && !password)
        return "--unlock needs the owner password of the files: give --password or "
               "--password-file";
    if (options.Unlock && GivesNewProtection(options))
        return "--unlock writes unprotected copies: give no new passwords, level or permissions";
    return "";
}

TInputOpeningRead ReadInputOpening(const TCliOptions& options, std::istream& standardInput)
{
    TInputOpeningRead read;
    read.Opening.Unlock = options.Unlock;
    if (options.OpenPassword) {
        read.Opening.Password = options.OpenPassword;
    } else if (options.OpenPasswordFile) {
        TPasswordFileRead file = ReadPasswordFile(*options.OpenPasswordFile, standardInput);
        read.Error = file.Error;
        read.Opening.Password = std::move(file.Password);
    }
    return read;
}

bool LoadInput(TPDFEngine& engine, const std::u16string& file, const TInputOpening& opening)
{
    return engine.LoadDocumentFile(file, opening.Password.value_or(u"")) == 1;
}

bool RefuseProtectedInput(TPDFEngine& engine, const TInputOpening& opening, TFileOutcome& refusal)
{
    if (engine.IsProtected() == 0) {
        if (!opening.Unlock)
            return false;
        refusal.Skipped = true;
        refusal.Reason = "not protected: nothing to unlock";
        return true;
    }
    if (!opening.Password || engine.RemoveProtection(*opening.Password) == 1)
        return false;
    refusal.Code = engine.LastError();
    refusal.Failure = TFailure::OwnerPasswordRequired;
    refusal.Reason = FailureText(TFailure::OwnerPasswordRequired);
    return true;
}
