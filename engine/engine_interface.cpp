#include "engine/engine_interface.h"

#include <exception>

#include "engine/password_bytes.h"

namespace {

constexpr int32_t CHECK_SEED = 0xABCD;

int32_t CheckByte(int32_t data)
{
    return (data ^ CHECK_SEED) & 0xFF;
}

bool HasValidCheckByte(int32_t permissionSet)
{
    const auto bits = static_cast<uint32_t>(permissionSet);
    return static_cast<uint32_t>(CheckByte(static_cast<int32_t>(bits & 0xFFFF))) ==
           ((bits & 0xFF0000) >> 16);
}

} // namespace

int32_t TPDFEngine::MakePermissionSet(int32_t print, int32_t copy, int32_t change, int32_t comment,
                                      int32_t formFill, int32_t copyAccess, int32_t assemble,
                                      int32_t printHigh)
{
    const int32_t switches[] = {print,    copy,       change,   comment,
                                formFill, copyAccess, assemble, printHigh};
    int32_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (switches[bit] == 1)
            value |= 1 << bit;
    }
    return value + (CheckByte(value) << 16);
}

int32_t TPDFEngine::ProtectDocument(const std::u16string& ownerPassword,
                                    const std::u16string& userPassword, int32_t strength,
                                    int32_t permissionSet)
{
    const std::string ownerBytes = PasswordBytesForLevel(ownerPassword, strength);
    const std::string userBytes = PasswordBytesForLevel(userPassword, strength);
    SetLastError(PDF_ERROR_NONE);
    if (IsProtected() != 0) {
        SetLastError(PDF_ERROR_ALREADY_ENCRYPTED);
        return 0;
    }
    if (strength < 0 || strength > 4) {
        SetLastError(PDF_ERROR_BAD_STRENGTH);
        return 0;
    }
    if (!HasValidCheckByte(permissionSet)) {
        SetLastError(PDF_ERROR_BAD_PERMISSION_SET);
        return 0;
    }
    const int32_t groupA = permissionSet & 0x0F;
    const int32_t groupB = (permissionSet >> 4) & 0x0F;
    try {
        return ApplyProtection(ownerBytes, userBytes, strength, groupA, groupB) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
