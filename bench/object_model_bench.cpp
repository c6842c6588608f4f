// Object model throughput: parsing plus writing back typical PDF object text,
// and creating and freeing numbers through an object store.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

// A body of values such as a document's objects hold: page dictionaries with
// nested resources, stream dictionaries, page lists and number arrays, one
// value per line, with varying numbers.
class TBodyGenerator
{
public:
    std::string Make(std::size_t bytes)
    {
        std::string body;
        body.reserve(bytes + 4096);
        while (body.size() < bytes) {
            switch (Pick(4)) {
            case 0:
                AppendPage(body);
                break;
            case 1:
                AppendStreamDictionary(body);
                break;
            case 2:
                AppendPageList(body);
                break;
            default:
                AppendNumberArray(body);
                break;
            }
            body += '\n';
        }
        return body;
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Appends the pieces in order; a number piece is written in decimal.
    template <class... Pieces>
    static void Put(std::string& body, const Pieces&... pieces)
    {
        (PutPiece(body, pieces), ...);
    }
    static void PutPiece(std::string& body, std::string_view text) { body.append(text); }
    static void PutPiece(std::string& body, int value) { body.append(std::to_string(value)); }

    void PutRef(std::string& body) { Put(body, 1 + Pick(5000), " 0 R"); }
    void PutReal(std::string& body) { Put(body, Pick(100000) - 50000, ".", Pick(10000)); }

    void AppendPage(std::string& body)
    {
        Put(body, "<< /Type /Page /Parent ");
        PutRef(body);
        Put(body, " /MediaBox [ 0 0 ", 500 + Pick(400), " ", 600 + Pick(400), " ] /Contents ");
        PutRef(body);
        Put(body, "\n/Resources << /Font << /F1 ");
        PutRef(body);
        Put(body, " /F2 ");
        PutRef(body);
        Put(body, " >> /ProcSet [ /PDF /Text /ImageB ] /XObject << /Im1 ");
        PutRef(body);
        Put(body, " >> >> /Rotate 0 /Annots [ ");
        PutRef(body);
        Put(body, " ");
        PutRef(body);
        Put(body, " ] >>");
    }

    void AppendStreamDictionary(std::string& body)
    {
        Put(body, "<< /Length ", Pick(200000),
            " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns ", 1 + Pick(8),
            " >> /Type /XObject /Subtype /Image /Width ", Pick(3000), " /Height ", Pick(3000),
            " /BitsPerComponent 8 >>");
    }

    void AppendPageList(std::string& body)
    {
        Put(body, "<< /Type /Pages /Count 20 /Kids [");
        for (int i = 0; i < 20; ++i) {
            Put(body, " ");
            PutRef(body);
        }
        Put(body, " ] >>");
    }

    void AppendNumberArray(std::string& body)
    {
        Put(body, "[");
        for (int i = 0; i < 24; ++i) {
            Put(body, " ");
            if (Pick(2) == 0) {
                Put(body, Pick(2000) - 1000);
            } else {
                PutReal(body);
            }
        }
        Put(body, " ]");
    }

    std::mt19937 random_{12345};
};

const std::string& Body()
{
    static const std::string body = TBodyGenerator().Make(10 * 1024 * 1024);
    return body;
}

// Parses every value of the body into one store and appends each value's
// text form to an output buffer, as loading and writing a document would.
void BM_ParseAndWriteBody(benchmark::State& state)
{
    const std::string_view body = Body();
    std::string out;
    out.reserve(body.size() * 2);
    for (auto _ : state) {
        TPDFStructure store;
        out.clear();
        std::size_t position = 0;
        while (position < body.size()) {
            const ParsedObject parsed = store.ParseObject(body.substr(position));
            if (parsed.Consumed == 0)
                break;
            parsed.Object->AppendText(out);
            position += parsed.Consumed;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseAndWriteBody)->Unit(benchmark::kMillisecond);

constexpr int NumberCount = 1000000;

// Creates one million numbers in a store and frees them all with the store.
void BM_CreateAndFreeNumbers(benchmark::State& state)
{
    for (auto _ : state) {
        TPDFStructure store;
        for (int i = 0; i < NumberCount; ++i)
            benchmark::DoNotOptimize(store.NewNumber(i));
    }
    state.SetItemsProcessed(state.iterations() * NumberCount);
    state.counters["time_per_object"] = benchmark::Counter(
        NumberCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateAndFreeNumbers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
