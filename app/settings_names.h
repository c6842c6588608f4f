#pragma once

// Names of the values under the settings key.
inline constexpr char16_t SETTING_USER_PASSWORD[] = u"UserPassword";
inline constexpr char16_t SETTING_USER_PASSWORD_VALUE[] = u"UserPasswordValue";
inline constexpr char16_t SETTING_OWNER_PASSWORD[] = u"OwnerPassword";
inline constexpr char16_t SETTING_OWNER_PASSWORD_VALUE[] = u"OwnerPasswordValue";
inline constexpr char16_t SETTING_PRINTING[] = u"Printing";
inline constexpr char16_t SETTING_CHANGING[] = u"Changing";
inline constexpr char16_t SETTING_ASSEMBLY[] = u"Assembly";
inline constexpr char16_t SETTING_FORM_FILLING[] = u"FormFilling";
inline constexpr char16_t SETTING_SIGNING[] = u"Signing";
inline constexpr char16_t SETTING_COMMENTING[] = u"Commenting";
inline constexpr char16_t SETTING_COPY[] = u"Copy";
inline constexpr char16_t SETTING_COPY_ACCESS[] = u"CopyAccess";
inline constexpr char16_t SETTING_COMBO_PRINT[] = u"ComboPrint";
inline constexpr char16_t SETTING_COMBO_CHANGE[] = u"ComboChange";
inline constexpr char16_t SETTING_COMBO_LEVEL[] = u"ComboLevel";
inline constexpr char16_t SETTING_SUFFIX[] = u"suffix";
inline constexpr char16_t SETTING_OUTPUT[] = u"Output";
