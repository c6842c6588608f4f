// Loading the largest file of the acceptance corpus: throughput in bytes of
// file per second, lazily and with every object fetched (and every stream
// decoded), and the peak memory a load takes beyond the file bytes the
// caller already holds. The corpus folder is found next to the source tree,
// or where DAVOVA_CORPUS_DIR says.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"

namespace {

namespace fs = std::filesystem;

fs::path CorpusDir()
{
    if (const char* dir = std::getenv("DAVOVA_CORPUS_DIR")) {
        return dir;
    }
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "acceptance" /
           "corpus";
}

fs::path LargestPdf()
{
    fs::path largest;
    std::uintmax_t size = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir(), error)) {
        if (entry.path().extension() == ".pdf" && entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path();
        }
    }
    return largest;
}

double FileMegabytes(const fs::path& path)
{
    return static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
}

void FetchEverything(TPDFDocument& document, bool decode)
{
    for (const auto& slot : document.Slots) {
        TPDFObject* object = slot->FetchObject();
        if (auto* stream = PDFCast<TPDFStream>(object); stream && decode) {
            benchmark::DoNotOptimize(stream->DecodedData());
        }
    }
}

// Loads the file through a file stream, as the facade does; fetch 0 stops
// there, 1 fetches every object, 2 also decodes every stream.
void Load(const fs::path& path, int fetch)
{
    const std::unique_ptr<DErezaZOZWideFileStream> stream =
        OpenWideFileStream(Utf8ToText(path.string()), 0);
    TPDFDocument document;
    if (ReadFromStream(document, *stream, u"") != LoadOk) {
        std::abort();
    }
    if (fetch > 0) {
        FetchEverything(document, fetch > 1);
    }
    benchmark::DoNotOptimize(document.Slots.data());
}

void BM_LoadLargestCorpusFile(benchmark::State& state)
{
    const fs::path path = LargestPdf();
    if (path.empty()) {
        state.SkipWithError("no corpus file found");
        return;
    }
    for (auto _ : state) {
        Load(path, static_cast<int>(state.range(0)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
    state.SetLabel(path.filename().string());
}
BENCHMARK(BM_LoadLargestCorpusFile)
    ->ArgName("fetch")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in megabytes.
double StatusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":")) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

// Peak resident memory during one load beyond what was resident before it.
// Memory freed by earlier runs goes back to the system first, or the load
// would reuse it unseen.
void BM_PeakMemoryOfALoad(benchmark::State& state)
{
    const fs::path path = LargestPdf();
    if (path.empty()) {
        state.SkipWithError("no corpus file found");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = StatusMegabytes("VmRSS");
        Load(path, static_cast<int>(state.range(0)));
        peak = StatusMegabytes("VmHWM") - before;
    }
    const double file = FileMegabytes(path);
    state.counters["file_MiB"] = file;
    state.counters["peak_MiB"] = peak;
    state.counters["limit_MiB"] = 2 * file + 20;
}
BENCHMARK(BM_PeakMemoryOfALoad)
    ->ArgName("fetch")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
