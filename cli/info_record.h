#pragma once

#include <string>

#include "app/document_facts.h"

// The facts of one file as "--info" prints them: lines for people, or one
// JSON object (no line end) with version, kind "info", file, protected,
// level, revision, cipher, key_length, allowed, metadata_encrypted, opened,
// signed, pages, producer, code, reason_code and reason.
std::string InfoText(const TDocumentFacts& facts);
std::string InfoJson(const TDocumentFacts& facts);
