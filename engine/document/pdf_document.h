#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/ind_obj.h"
#include "engine/document/object_stream.h"
#include "engine/document/page_tree.h"
#include "engine/document/xref_entry.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/objects/sorted_integer_list.h"

// Raised when a new indirect object is needed and the document already names
// the highest object number there is (2^31 - 1).
class EPDFNoObjectNumberLeft : public std::overflow_error
{
public:
    EPDFNoObjectNumberLeft() : std::overflow_error("No object number left") {}
};

// One open PDF document: its file bytes, the object store that owns all of
// its objects, the trailer, one slot per indirect object, and the security
// state used when the document is opened, protected and written.
class TPDFDocument
{
public:
    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // The slot with this object number, or nullptr; the generation plays no part.
    TPDFIndObj* FindObject(std::int32_t objectNumber) const;
    // The object of slot `objectNumber` (fetched on first use), or nullptr; the
    // store's ReferenceResolver.
    TPDFObject* ResolveReference(TPDFIndRef* reference, std::int32_t objectNumber,
                                 std::int32_t generation);
    // Makes object a new indirect object numbered above every existing one,
    // keeping the trailer's "Size" one above it.
    TPDFIndObj* CreateIndirectSlot(TPDFObject* object);
    // Appends a slot that is not loaded; the document owns it until Clear.
    TPDFIndObj* AddSlot(std::int32_t objectNumber, std::int32_t generation);
    // Frees every slot; the lookup index is left for RebuildIndex.
    void RemoveSlots();
    // Makes room for count more slots in one block, for a loader that knows
    // how many it will add.
    void ReserveSlots(std::size_t count);
    // CreateIndirectSlot, returning a new reference to the object.
    TPDFIndRef* AddIndirect(TPDFObject* object);
    // CreateIndirectSlot, returning the new numbers; the store's NumberAssigner.
    TPDFObjectId AssignObjectNumber(TPDFObject* object);

    // The trailer's "Root" dictionary, created as a new indirect object when
    // the trailer has none usable.
    TPDFDictionary* Catalog();
    // The trailer's "Info" dictionary, created likewise.
    TPDFDictionary* InfoDictionary();
    // The catalog's "Pages" dictionary, or nullptr.
    TPDFDictionary* PagesRoot();

    // Frees the object of a slot loaded from the file, so that its next
    // FetchObject parses it again; for a slot whose object nothing has changed
    // or kept a pointer into since it was loaded. Plain is left as it is. False,
    // freeing nothing, for a slot that is not loaded, could not be fetched
    // again, or holds an object stream in use (see FreeObjectTree).
    bool UnloadObject(TPDFIndObj& slot);

    // Raises HeaderVersion to text ("1.6"); never lowers it.
    void SetVersion(std::string_view text);
    // Returns to the empty document: frees every object and slot and forgets
    // the numbers the last load saw.
    void Clear();
    // Re-sorts the lookup index after slots were added or replaced.
    void RebuildIndex();

    std::int32_t SlotCount() const { return static_cast<std::int32_t>(Slots.size()); }

    std::string FileBytes;
    std::string HeaderVersion;
    TPDFStructure ObjectStore;
    TPDFDictionary* Trailer = nullptr;
    // In file order after a load, new objects appended; made by AddSlot.
    std::vector<TPDFIndObj*> Slots;
    std::vector<TPDFXRefEntry> Entries;
    TQPLSortedUniqueIntegerList SeenNumbers;
    std::vector<std::int32_t> SectionOffsets;
    // The decoded object streams kept, least recently used first.
    std::vector<std::unique_ptr<TPDFObjectStream>> ObjectStreams;
    // Built over the catalog's Pages dictionary by a load; without pages after
    // Clear.
    std::unique_ptr<TPDFPageTree> PageTree;
    std::u16string FileName;
    // Loaded from cross-reference data rebuilt by scanning the file, its own
    // being unusable.
    bool Repaired = false;

    // Completes FetchObject for a slot that is not yet loaded or not yet plain:
    // parses its text and decrypts it when the document can. Wired by the
    // loader; a document built in memory needs none, since every one of its
    // slots is loaded and plain from the start.
    std::function<void(TPDFIndObj&)> ObjectFetcher;
    // The first object whose text says "stream" but whose data could not be
    // found (0 for none): written out, its content would be lost.
    std::int32_t UndelimitedStream = 0;
    // The last write stopped because the output would pass 2 GiB.
    bool OutputTooLarge = false;

    // Security state read from an "Encrypt" dictionary.
    bool Encrypted = false;
    bool SecurityRead = false;
    std::int32_t HandlerVersion = 0;
    std::int32_t Revision = 0;
    std::int32_t KeyLength = 0;
    std::string StoredO;
    std::string StoredU;
    std::string StoredOE;
    std::string StoredUE;
    std::string StoredPerms;
    std::int32_t PValue = 0;
    // 0 RC4, 1 AES-128, 2 AES-256.
    std::uint8_t CryptMethod = 0;
    std::int32_t EncryptObjectNumber = 0;
    bool MetadataEncrypted = true;
    // Which password the document is open with.
    bool UserAuthenticated = false;
    bool OwnerAuthenticated = false;
    // Keys.
    std::string FileKey;
    std::string ObjectKeyBase;
    // Protection set-up.
    std::string OwnerPassword;
    std::string UserPassword;
    std::uint8_t PermGroupA = 0;
    std::uint8_t PermGroupB = 0;
    std::uint8_t SecurityMode = 0;
    std::string OValue;
    std::string UValue;
    std::string OEValue;
    std::string UEValue;
    std::string PermsValue;

private:
    struct IndexEntry
    {
        std::int32_t ObjectNumber;
        std::int32_t Position;
    };
    TPDFDictionary* TrailerDictionary(std::string_view key);
    std::vector<IndexEntry> slotIndex_;
    // The slots themselves, in blocks that never grow past their reserved
    // size, so that a slot never moves: one allocation per slot would cost a
    // third again of its size in a large document.
    std::vector<std::vector<TPDFIndObj>> slotBlocks_;
};
