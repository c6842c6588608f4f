/*
 * Tests the object classes built by TPDFStructure: the exact text each one writes through
 * WriteText, dictionary and array editing, stream length upkeep, reference resolution through the
 * store's ReferenceResolver hook, direct containment, reference shifting, and the depth limit on
 * writing. The text cases are table-driven, and each pairs a factory that builds an object in a
 * fresh store with the bytes that object must write. Every object lives in the store that made it.
 */
#include "engine/objects/pdf_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/pdf_structure.h"

namespace {

using std::string_literals::operator""s;

// Holds a labelled factory and the text its object must write. The factory receives the store, so
// every object it makes belongs to that store.
struct TextCase
{
    const char* what;
    std::function<TPDFObject*(TPDFStructure&)> make;
    std::string expected;
};

class TextFormTest : public testing::TestWithParam<TextCase>
{};

TEST_P(TextFormTest, WritesExactBytes)
{
    TPDFStructure store;
    const TextCase& c = GetParam();
    EXPECT_EQ(c.make(store)->WriteText(), c.expected) << c.what;
}

// NewNumber writes at most four decimals, rounded, so -3.14159 becomes -3.1416 and 0.00001 becomes
// 0. NewInputNumber keeps the shortest text of the value read until SetNumberValue replaces that
// value.
std::vector<TextCase> LeafCases()
{
    // A name escapes #, space, delimiters, control bytes and bytes from DEL up as # followed by
    // two upper-case hex digits, while ~ and ! pass unchanged. A literal string escapes only the
    // eight bytes that have backslash forms and leaves NUL and every other byte as it is. A hex
    // string writes upper-case digits.
    return {
        {"null", [](TPDFStructure& s) { return s.NewNull(); }, "null"},
        {"true", [](TPDFStructure& s) { return s.NewBoolean(true); }, "true"},
        {"false", [](TPDFStructure& s) { return s.NewBoolean(false); }, "false"},
        {"integer", [](TPDFStructure& s) { return s.NewNumber(612); }, "612"},
        {"half", [](TPDFStructure& s) { return s.NewNumber(0.5); }, "0.5"},
        {"four decimals", [](TPDFStructure& s) { return s.NewNumber(-3.14159); }, "-3.1416"},
        {"below the last decimal", [](TPDFStructure& s) { return s.NewNumber(0.00001); }, "0"},
        {"read from a file", [](TPDFStructure& s) { return s.NewInputNumber(-3.14159); },
         "-3.14159"},
        {"read, below 10^-4", [](TPDFStructure& s) { return s.NewInputNumber(0.00001); },
         "0.00001"},
        {"read, then set by the engine",
         [](TPDFStructure& s) {
             // Once the engine sets a new value, 1/3 is written with four decimals as 0.3333, not
             // as its shortest text.
             TPDFNumeric* number = s.NewInputNumber(1);
             number->SetNumberValue(1.0 / 3);
             return number;
         },
         "0.3333"},
        {"name escapes", [](TPDFStructure& s) { return s.NewName("A B#"); }, "/A#20B#23"},
        {"name high byte", [](TPDFStructure& s) { return s.NewName("\xE9"); }, "/#E9"},
        {"empty name", [](TPDFStructure& s) { return s.NewName(""); }, "/"},
        {"name delimiters", [](TPDFStructure& s) { return s.NewName("/()%[]{}<>"); },
         "/#2F#28#29#25#5B#5D#7B#7D#3C#3E"},
        {"name controls and DEL", [](TPDFStructure& s) { return s.NewName("\x01\x7F~!"); },
         "/#01#7F~!"},
        {"literal string escapes",
         [](TPDFStructure& s) { return s.NewString("\x28\x5C\x0A\x29\x0B", FormLiteral); },
         "\x28\x5C\x28\x5C\x5C\x5C\x6E\x5C\x29\x0B\x29"},
        {"all eight literal escapes",
         [](TPDFStructure& s) { return s.NewString("\b\t\n\f\r()\\", FormLiteral); },
         "(\\b\\t\\n\\f\\r\\(\\)\\\\)"},
        {"literal string other bytes unchanged",
         [](TPDFStructure& s) { return s.NewString("a\0\x0B\x80\xFF"s, FormLiteral); },
         "(a\0\x0B\x80\xFF)"s},
        {"hex string",
         [](TPDFStructure& s) { return s.NewString("\x28\x5C\x0A\x29\x0B", FormHex); },
         "<285C0A290B>"},
        {"hex string upper case", [](TPDFStructure& s) { return s.NewString("\xAB\xCD", FormHex); },
         "<ABCD>"},
        {"empty hex string", [](TPDFStructure& s) { return s.NewString("", FormHex); }, "<>"},
        {"reference", [](TPDFStructure& s) { return s.NewReference(12, 0); }, "12 0 R"},
        {"reference with generation", [](TPDFStructure& s) { return s.NewReference(7, 3); },
         "7 3 R"},
    };
}

INSTANTIATE_TEST_SUITE_P(Leaves, TextFormTest, testing::ValuesIn(LeafCases()));

std::vector<TextCase> ContainerCases()
{
    // An array puts one space between its elements and around them, so an empty array is [ ]. A
    // dictionary ends with a line feed, and that line feed also separates it from what follows in
    // an array or an outer dictionary. A stream writes its dictionary with /Length set to the data
    // size, then the data between the stream and endstream lines.
    return {
        {"array of numbers",
         [](TPDFStructure& s) {
             return s.NewIntegerArray({1, 2, 3});
         },
         "[ 1 2 3 ]"},
        {"empty array", [](TPDFStructure& s) { return s.NewArray(); }, "[ ]"},
        {"real array",
         [](TPDFStructure& s) {
             return s.NewRealArray({0, 0.25, 612.5});
         },
         "[ 0 0.25 612.5 ]"},
        {"40 references over several lines",
         [](TPDFStructure& s) {
             // Each of the first three lines holds 84 characters before its line feed (13, 12 and
             // 12 references), so the break follows line width rather than a count of elements.
             TPDFArray* array = s.NewArray();
             for (int i = 1; i <= 40; ++i) {
                 array->Append(s.NewReference(i, 0));
             }
             return array;
         },
         "[ 1 0 R 2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R \n"
         "14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R \n"
         "26 0 R 27 0 R 28 0 R 29 0 R 30 0 R 31 0 R 32 0 R 33 0 R 34 0 R 35 0 R 36 0 R 37 0 R \n"
         "38 0 R 39 0 R 40 0 R ]"},
        {"dictionary in an array gets no space after its line feed",
         [](TPDFStructure& s) {
             TPDFDictionary* d = s.NewDictionary();
             d->SetValue("A", s.NewNumber(1));
             return s.NewArrayOf({d, s.NewNumber(2)});
         },
         "[ <<\n/A 1\n>>\n2 ]"},
        {"empty dictionary", [](TPDFStructure& s) { return s.NewDictionary(); }, "<<\n>>\n"},
        {"nested dictionary gets no blank line",
         [](TPDFStructure& s) {
             TPDFDictionary* inner = s.NewDictionary();
             inner->SetValue("Font", s.NewReference(5, 0));
             TPDFDictionary* outer = s.NewDictionary();
             outer->SetValue("Resources", inner);
             outer->SetValue("Rotate", s.NewNumber(90));
             return outer;
         },
         "<<\n/Resources <<\n/Font 5 0 R\n>>\n/Rotate 90\n>>\n"},
        {"stream", [](TPDFStructure& s) { return s.NewStream("q\nQ"); },
         "<<\n/Length 3\n>>\nstream\nq\nQ\nendstream"},
        {"empty stream", [](TPDFStructure& s) { return s.NewStream(""); },
         "<<\n/Length 0\n>>\nstream\n\nendstream"},
    };
}

INSTANTIATE_TEST_SUITE_P(Containers, TextFormTest, testing::ValuesIn(ContainerCases()));

// SetValue on an existing key swaps the value at that key's position, so Type stays first, and
// TypeName reads the text of the Type entry's name.
TEST(DictionaryTest, SetValueReplacesInPlaceAndKeepsOrder)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("Type", store.NewName("Page"));
    d->SetValue("Count", store.NewNumber(3));
    d->SetValue("Type", store.NewName("Pages"));
    EXPECT_EQ(d->EntryCount(), 2);
    EXPECT_EQ(d->EntryAt(0).Key->NameText(), "Type");
    EXPECT_EQ(d->WriteText(), "<<\n/Type /Pages\n/Count 3\n>>\n");
    EXPECT_EQ(d->TypeName(), "Pages");
}

// Setting the dictionary as its own value is ignored, so no entry refers back to the dictionary.
TEST(DictionaryTest, SetValueOfItselfChangesNothing)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("A", store.NewNumber(1));
    d->SetValue("Self", d);
    EXPECT_EQ(d->EntryCount(), 1);
    EXPECT_EQ(d->IndexOfKey("Self"), -1);
}

// EntryAt outside 0 to EntryCount - 1 gives an entry whose key and value are both null.
TEST(DictionaryTest, LookupsAreCaseSensitiveAndOutOfRangeGivesNothing)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("Type", store.NewName("Page"));
    d->SetValue("Length", store.NewNumber(4));
    EXPECT_EQ(d->IndexOfKey("Length"), 1);
    EXPECT_EQ(d->IndexOfKey("length"), -1);
    EXPECT_EQ(d->GetValue("type", false), nullptr);
    for (const int i : {-1, 2}) {
        EXPECT_EQ(d->EntryAt(i).Key, nullptr) << i;
        EXPECT_EQ(d->EntryAt(i).Value, nullptr) << i;
    }
}

// RemoveEntry on a key that is not present does nothing.
TEST(DictionaryTest, RemoveEntryMovesLaterEntriesUp)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("A", store.NewNumber(1));
    d->SetValue("B", store.NewNumber(2));
    d->SetValue("C", store.NewNumber(3));
    d->RemoveEntry("B");
    d->RemoveEntry("Missing");
    EXPECT_EQ(d->WriteText(), "<<\n/A 1\n/C 3\n>>\n");
    d->ClearEntries();
    EXPECT_EQ(d->EntryCount(), 0);
}

// TypeName looks only at a direct name value, so no Type entry and a Type given as a reference
// both give the empty string.
TEST(DictionaryTest, TypeNameOnlyForADirectName)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    EXPECT_EQ(d->TypeName(), "");
    d->SetValue("Type", store.NewReference(4, 0));
    EXPECT_EQ(d->TypeName(), "");
}

TEST(DictionaryTest, GetIntegerRoundsTiesToEvenAndFallsBack)
{
    struct Case
    {
        const char* what;
        std::function<TPDFObject*(TPDFStructure&)> make;
        std::int32_t expected;
    };
    // GetInteger rounds half to even (2.5 to 2, 3.5 to 4, -2.5 to -2) and clamps values outside
    // int32 to its limits. A name or a missing key gives the fallback, which is 0 here, the same
    // as the result for NaN.
    const Case cases[] = {
        {"2.5", [](TPDFStructure& s) { return s.NewNumber(2.5); }, 2},
        {"3.5", [](TPDFStructure& s) { return s.NewNumber(3.5); }, 4},
        {"-2.5", [](TPDFStructure& s) { return s.NewNumber(-2.5); }, -2},
        {"2.6", [](TPDFStructure& s) { return s.NewNumber(2.6); }, 3},
        {"name", [](TPDFStructure& s) { return s.NewName("X"); }, 0},
        {"missing", [](TPDFStructure&) { return nullptr; }, 0},
        {"too large saturates", [](TPDFStructure& s) { return s.NewNumber(1e20); },
         std::numeric_limits<std::int32_t>::max()},
        {"too small saturates", [](TPDFStructure& s) { return s.NewNumber(-1e20); },
         std::numeric_limits<std::int32_t>::min()},
        {"NaN", [](TPDFStructure& s) { return s.NewNumber(std::nan("")); }, 0},
    };
    for (const Case& c : cases) {
        TPDFStructure store;
        TPDFDictionary* d = store.NewDictionary();
        // The missing case makes no object, so N is never set.
        if (TPDFObject* value = c.make(store)) {
            d->SetValue("N", value);
        }
        EXPECT_EQ(d->GetInteger("N", 0), c.expected) << c.what;
    }
}

TEST(ReferenceTest, ResolveGoesThroughTheStoreHook)
{
    TPDFStructure store;
    TPDFIndRef* reference = store.NewReference(7, 0);
    EXPECT_EQ(reference->Resolve(), nullptr);

    TPDFNumeric* seven = store.NewNumber(70);
    TPDFIndRef* chained = store.NewReference(8, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    // The hook receives the reference with its object and generation numbers. Here 7 maps to the
    // number 70, 9 maps to another reference, and anything else maps to nothing.
    store.ReferenceResolver = [&](TPDFIndRef*, std::int32_t n, std::int32_t g) -> TPDFObject* {
        asked.emplace_back(n, g);
        return n == 7 ? static_cast<TPDFObject*>(seven) : n == 9 ? chained : nullptr;
    };
    EXPECT_EQ(reference->Resolve(), seven);

    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("Seven", reference);
    d->SetValue("Nine", store.NewReference(9, 2));
    d->SetValue("Missing", store.NewReference(3, 0));
    // With false, the stored reference itself comes back.
    EXPECT_EQ(d->GetValue("Seven", false), reference);
    EXPECT_EQ(d->GetValue("Seven", true), seven);
    EXPECT_EQ(d->GetValue("Nine", true), chained) << "resolves one level only";
    EXPECT_EQ(d->GetValue("Missing", true), nullptr);
    EXPECT_EQ(d->GetInteger("Seven", -1), 70);
    EXPECT_EQ(d->GetInteger("Missing", -1), -1);
    // The hook saw (7, 0) from Resolve, (7, 0) from GetValue with true, then (9, 2). GetValue with
    // false added no query, so the third query is the one for Nine.
    EXPECT_EQ(asked.at(2), std::make_pair(9, 2));
}

TEST(ArrayTest, SpareSlotsFillBeforeTheListGrows)
{
    TPDFStructure store;
    TPDFArray* array = store.NewArray();
    array->Append(store.NewNumber(1));
    // With one element present, ReserveElements(2) leaves two spare slots, and later appends use
    // them up.
    array->ReserveElements(2);
    EXPECT_EQ(array->SpareSlots(), 2);
    EXPECT_EQ(array->ElementCount(), 1);
    array->ReserveElements(1);
    EXPECT_EQ(array->SpareSlots(), 2) << "never shrinks";
    array->Append(store.NewNumber(2));
    array->Append(store.NewNumber(3));
    array->Append(store.NewNumber(4));
    EXPECT_EQ(array->SpareSlots(), 0);
    EXPECT_EQ(array->WriteText(), "[ 1 2 3 4 ]");
    // Index -1 and index 4, which equals the count, are both out of range.
    EXPECT_EQ(array->ElementAt(-1), nullptr);
    EXPECT_EQ(array->ElementAt(4), nullptr);
}

TEST(ArrayTest, ReservedSlotsAreNotElements)
{
    TPDFStructure store;
    TPDFArray* array = store.NewArray();
    array->Append(store.NewNumber(1));
    array->ReserveElements(3);
    // A reserved slot past the count reads as nullptr and is not written.
    EXPECT_EQ(array->ElementAt(1), nullptr);
    EXPECT_EQ(array->WriteText(), "[ 1 ]");
}

TEST(ArrayTest, ReplaceWithReferenceKeepsTheOldElementInTheStore)
{
    TPDFStructure store;
    TPDFNumeric* old = store.NewNumber(5);
    TPDFArray* array = store.NewArrayOf({store.NewNumber(1), old});
    array->ReplaceWithReference(1, store.NewReference(9, 0));
    // Index 2 is past the end, so this replacement is ignored and the array keeps two elements.
    array->ReplaceWithReference(2, store.NewReference(10, 0));
    EXPECT_EQ(array->WriteText(), "[ 1 9 0 R ]");
    EXPECT_EQ(old->NumberValue(), 5) << "still alive in the store";
    EXPECT_FALSE(array->HoldsDirectly(old));
}

TEST(StreamTest, SetDataKeepsLengthInItsPlace)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("");
    TPDFDictionary* d = stream->StreamDict();
    // Clearing drops the Length that NewStream set, so the test lays out the entries itself, with
    // Length second and holding a reference.
    d->ClearEntries();
    d->SetValue("Filter", store.NewName("FlateDecode"));
    d->SetValue("Length", store.NewReference(7, 0));
    d->SetValue("DecodeParms", store.NewDictionary());
    // SetData writes the new length at Length's existing position, replacing the reference with
    // the number 5.
    stream->SetData("abcde");
    EXPECT_EQ(d->IndexOfKey("Length"), 1);
    EXPECT_EQ(d->GetInteger("Length", -1), 5);

    auto* length = PDFCast<TPDFNumeric>(d->GetValue("Length", false));
    // Length now holds a number, which SetData changes in place instead of replacing.
    stream->SetData("ab");
    EXPECT_EQ(d->GetValue("Length", false), length) << "a number is updated in place";
    EXPECT_EQ(length->NumberValue(), 2);

    // SetContent also removes Filter but leaves DecodeParms.
    stream->SetContent("xyz");
    EXPECT_EQ(d->IndexOfKey("Filter"), -1);
    EXPECT_NE(d->IndexOfKey("DecodeParms"), -1);
    EXPECT_EQ(stream->StreamData(), "xyz");
    EXPECT_EQ(d->GetInteger("Length", -1), 3);
}

TEST(StreamTest, DataIsWrittenUnchanged)
{
    TPDFStructure store;
    const std::string data = "\0\r\n)(\xFF"s;
    TPDFStream* stream = store.NewStream(data);
    EXPECT_EQ(stream->WriteText(), "<<\n/Length 6\n>>\nstream\n" + data + "\nendstream");
}

TEST(HoldsDirectlyTest, ContainersHoldTheirOwnChildrenOnly)
{
    TPDFStructure store;
    TPDFNumeric* leaf = store.NewNumber(1);
    TPDFNumeric* deep = store.NewNumber(2);
    TPDFArray* inner = store.NewArrayOf({deep});
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("Leaf", leaf);
    d->SetValue("Inner", inner);
    TPDFName* key = d->EntryAt(0).Key;
    TPDFStream* stream = store.NewStream("x");
    // inner is now held both by d and by the stream's dictionary.
    stream->StreamDict()->SetValue("Decode", inner);

    EXPECT_TRUE(d->HoldsDirectly(leaf));
    EXPECT_TRUE(d->HoldsDirectly(key));
    EXPECT_TRUE(d->HoldsDirectly(inner));
    EXPECT_FALSE(d->HoldsDirectly(deep));
    EXPECT_TRUE(inner->HoldsDirectly(deep));
    // A stream counts the values in its dictionary as held directly, but not the dictionary
    // itself.
    EXPECT_TRUE(stream->HoldsDirectly(inner));
    EXPECT_FALSE(stream->HoldsDirectly(stream->StreamDict()));
    EXPECT_FALSE(leaf->HoldsDirectly(leaf));
    // Leaves and references hold nothing, not even themselves.
    EXPECT_FALSE(store.NewReference(1, 0)->HoldsDirectly(leaf));
}

TEST(ShiftReferencesTest, ReachesEveryNestedReference)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("x");
    TPDFDictionary* d = stream->StreamDict();
    d->SetValue("A", store.NewReference(3, 0));
    d->SetValue("B", store.NewArrayOf({store.NewReference(4, 1), store.NewNumber(4)}));
    TPDFDictionary* nested = store.NewDictionary();
    nested->SetValue("C", store.NewReference(5, 0));
    d->SetValue("D", nested);
    // Adds 10 to every object number reached, at any depth, and leaves generations and plain
    // numbers such as the 4 and Length 1 unchanged.
    stream->ShiftReferences(10);
    EXPECT_EQ(d->WriteText(),
              "<<\n/Length 1\n/A 13 0 R\n/B [ 14 1 R 4 ]\n/D <<\n/C 15 0 R\n>>\n>>\n");
}

TEST(MarkIndirectTest, RecordsTheNumbers)
{
    TPDFStructure store;
    TPDFNull* null = store.NewNull();
    EXPECT_FALSE(null->IsIndirect());
    // MarkIndirect gives the object its object and generation numbers.
    null->MarkIndirect(4, 2);
    EXPECT_TRUE(null->IsIndirect());
    EXPECT_EQ(null->ObjectNumber(), 4);
    EXPECT_EQ(null->Generation(), 2);
}

TEST(KindTest, AsAndPDFCastCheckTheClass)
{
    TPDFStructure store;
    TPDFObject* number = store.NewNumber(1);
    EXPECT_EQ(number->Kind(), TPDFKind::Numeric);
    EXPECT_NE(number->As<TPDFNumeric>(), nullptr);
    EXPECT_EQ(number->As<TPDFName>(), nullptr);
    EXPECT_EQ(PDFCast<TPDFNumeric>(static_cast<TPDFObject*>(nullptr)), nullptr);
    // The dictionary inside a stream is not itself a stream.
    EXPECT_EQ(PDFCast<TPDFStream>(store.NewStream("")->StreamDict()), nullptr);
}

// A failing entry costs only its own line: the self-containing array below
// raises EPDFNestingTooDeep when written.
TEST(DictionaryTest, EntryThatFailsToWriteBecomesACommentLine)
{
    TPDFStructure store;
    TPDFArray* loop = store.NewArray();
    loop->Append(store.NewNumber(1));
    // The array contains itself, so writing it never reaches a leaf and runs into the depth limit.
    loop->Append(loop);
    TPDFDictionary* d = store.NewDictionary();
    d->SetValue("First", store.NewNumber(1));
    d->SetValue("Bad", loop);
    d->SetValue("Third", store.NewName("Three"));
    // The dictionary writes its other entries around the failed one, while writing the array on
    // its own lets the exception escape.
    EXPECT_EQ(d->WriteText(), "<<\n/First 1\n% bug \n/Third /Three\n>>\n");
    EXPECT_THROW(loop->WriteText(), EPDFNestingTooDeep);
}

TEST(NestingTest, DeepButFiniteNestingIsWritten)
{
    TPDFStructure store;
    TPDFArray* outer = store.NewArray();
    TPDFArray* current = outer;
    // MaxTextDepth arrays nested below outer give MaxTextDepth + 1 levels, the most that can be
    // written.
    for (int depth = 0; depth < TPDFObject::MaxTextDepth; ++depth) {
        TPDFArray* next = store.NewArray();
        current->Append(next);
        current = next;
    }
    const std::string text = outer->WriteText();
    const auto levels = static_cast<std::ptrdiff_t>(TPDFObject::MaxTextDepth) + 1;
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), levels);
    EXPECT_EQ(std::count(text.begin(), text.end(), ']'), levels);
    // One level more makes writing throw.
    current->Append(store.NewArray());
    EXPECT_THROW(outer->WriteText(), EPDFNestingTooDeep);
}

} // namespace
