#include "engine/writer/document_writer.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/indirect_objects.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/security/object_encryption.h"
#include "engine/security/opening.h"
#include "engine/writer/buffered_output.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/writer/replacement_file.h"

namespace {

// Offsets in the table are 32-bit signed: nothing may start beyond this.
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t EntrySize = 20;
// A percent sign and four bytes above 127, so that transfer programs treat
// the file as binary.
constexpr std::string_view BinaryComment = "%\xE2\xE3\xCF\xD3\n";

class EPDFOutputTooLarge : public std::runtime_error {
 public:
  EPDFOutputTooLarge() : std::runtime_error("Output beyond 2 GiB") {}
};

std::int32_t TableSize(const TPDFDocument& document) {
  std::int32_t highest = 0;
  for (const auto& slot : document.Slots) {
    highest = std::max(highest, slot->ObjectNumber);
  }
  // Refused before the entries are allocated: a table this long could not
  // be addressed anyway.
  if ((static_cast<std::int64_t>(highest) + 1) * EntrySize > MaxOffset) {
    throw EPDFOutputTooLarge();
  }
  return highest + 1;
}

// Every object stream some object was read from, sorted; they are not
// written. A sorted vector rather than a paged set: asking a paged set about
// every slot number would allocate a page for each region of numbers.
std::vector<std::int32_t> CollectContainers(const TPDFDocument& document) {
  std::vector<std::int32_t> containers;
  for (const auto& slot : document.Slots) {
    if (slot->Compressed) {
      containers.push_back(slot->Container);
    }
  }
  std::sort(containers.begin(), containers.end());
  containers.erase(std::unique(containers.begin(), containers.end()), containers.end());
  return containers;
}

// Every number starts free (offset 0, next free 0: the free entries are not
// chained) and is put in use when its object is written. Numbers without an
// object thus stay free: an in-use entry at offset 0 would point readers at
// the header. Entry 0 carries generation 65535.
void ResetEntries(TPDFDocument& document, std::int32_t count) {
  TPDFXRefEntry free;
  free.InUse = false;
  document.Entries.assign(static_cast<std::size_t>(count), free);
  for (std::int32_t number = 0; number < count; ++number) {
    document.Entries[static_cast<std::size_t>(number)].ObjectNumber = number;
  }
  document.Entries[0].Generation = 65535;
}

void AppendDecimal(std::string& out, std::int64_t value) { out += std::to_string(value); }

// "n g obj", the object's text form and "endobj", each on its own line.
void AppendObjectBlock(std::string& out, const TPDFIndObj& slot) {
  AppendDecimal(out, slot.ObjectNumber);
  out += ' ';
  AppendDecimal(out, slot.Generation);
  out += " obj\n";
  if (slot.Object) {
    slot.Object->AppendText(out);
  } else {
    out += "null";
  }
  if (out.back() != '\n') {
    out += '\n';
  }
  out += "endobj\n";
}

// Serialises a slot of a protected document: encrypted for the length of
// its serialisation only, so the document stays in plain form whatever
// happens.
void AppendEncryptedBlock(std::string& out, TPDFIndObj& slot) {
  struct TRestorePlain {
    TPDFIndObj& Slot;
    ~TRestorePlain() { DecryptOnAccess(Slot); }
  };
  EncryptForWriting(slot);
  const TRestorePlain restore{slot};
  AppendObjectBlock(out, slot);
}

void AppendSlotBlock(std::string& out, TPDFDocument& document, TPDFIndObj& slot, bool encrypting) {
  if (encrypting) {
    slot.FetchObject();
    if (slot.ObjectNumber == document.EncryptObjectNumber) {
      AppendObjectBlock(out, slot);
    } else {
      AppendEncryptedBlock(out, slot);
    }
    return;
  }
  if (!slot.Loaded) {
    LoadObject(slot);
  }
  AppendObjectBlock(out, slot);
}

std::int32_t CheckedOffset(std::int64_t position) {
  if (position > MaxOffset) {
    throw EPDFOutputTooLarge();
  }
  return static_cast<std::int32_t>(position);
}

void WriteObjects(TPDFDocument& document, TBufferedOutput& out, const std::vector<std::int32_t>& containers) {
  const bool encrypting = IsProtected(document) == 1;
  std::string text;
  for (const auto& slot : document.Slots) {
    TPDFXRefEntry& entry = document.Entries[static_cast<std::size_t>(slot->ObjectNumber)];
    // Object streams are not written; their objects are, each on its own.
    if (std::binary_search(containers.begin(), containers.end(), slot->ObjectNumber)) {
      continue;
    }
    text.clear();
    AppendSlotBlock(text, document, *slot, encrypting);
    entry.Offset = CheckedOffset(out.Position());
    entry.Generation = std::max(slot->Generation, 0);
    entry.InUse = true;
    out.Write(text);
  }
}

void WriteTable(const TPDFDocument& document, TBufferedOutput& out) {
  std::string line = "xref\n0 " + std::to_string(document.Entries.size()) + "\n";
  out.Write(line);
  for (const TPDFXRefEntry& entry : document.Entries) {
    line = FormatZeroPadded(entry.Offset, 10);
    line += ' ';
    line += FormatZeroPadded(entry.Generation, 5);
    line += entry.InUse ? " n \n" : " f \n";
    out.Write(line);
  }
}

void WriteDocument(TPDFDocument& document, TBufferedOutput& out) {
  document.Entries.clear();
  out.Write("%PDF-" + document.HeaderVersion + "\n");
  out.Write(BinaryComment);
  const std::vector<std::int32_t> containers = CollectContainers(document);
  ResetEntries(document, TableSize(document));
  WriteObjects(document, out, containers);
  const std::int64_t table = CheckedOffset(out.Position());
  WriteTable(document, out);
  document.Trailer->RemoveEntry("XRefStm");
  out.Write("trailer\n" + document.Trailer->WriteText());
  out.Write("startxref\n" + std::to_string(table) + "\n%%EOF\n");
  out.Flush();
}

void SelectPage(TPDFDocument& document, std::int32_t page) {
  if (page < 1 || !document.PageTree) {
    return;
  }
  try {
    document.PageTree->SetCurrentPage(page);
  } catch (const std::exception&) {
    // The page stays as writing left it; the file is written either way.
  }
}

}  // namespace

bool WriteToStream(TPDFDocument& document, DErezaZOZStream& stream) {
  const std::int32_t page = document.PageTree ? document.PageTree->CurrentPage() : 0;
  bool written = true;
  try {
    TBufferedOutput out(stream);
    WriteDocument(document, out);
  } catch (const std::exception&) {
    written = false;
  }
  SelectPage(document, page);
  return written;
}

bool WriteToFile(TPDFDocument& document, const std::u16string& fileName) {
  try {
    TReplacementFile file(fileName);
    return WriteToStream(document, file.Stream()) && file.Commit();
  } catch (const std::exception&) {
    return false;
  }
}
