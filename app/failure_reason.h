#pragma once

#include <string>
#include <vector>

// Why a file was not locked, as every front end names it: a stable word for
// programs (the command line's JSON "reason_code") and a text for people.
enum class TFailure
{
    None,
    NotFound,
    IsFolder,
    Unreadable,
    NotPdf,
    Damaged,
    PasswordRequired,
    OwnerPasswordRequired,
    Encrypted,
    Signed,
    OutputClash,
    WriteFailed,
    BadLevel,
    BadPermissions,
    NotProtected,
    // A batch spread over workers: the task that held the file failed on
    // every try, so the file's own outcome is unknown.
    TaskFailed,
    PasswordNotEncodable,
    OutputTooLarge,
};

struct TFailureName
{
    TFailure Failure;
    // Never changes once published: scripts compare it.
    const char* Code;
    const char* Text;
};

// Every failure but None, in declaration order.
const std::vector<TFailureName>& FailureNames();

// The stable word of failure ("" for None).
std::string FailureCode(TFailure failure);
// The text people read ("" for None).
std::string FailureText(TFailure failure);
