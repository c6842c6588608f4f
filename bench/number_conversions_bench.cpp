/*
 * Times AppendPdfNumber on three kinds of value against snprintf's "%.4f" as a baseline, and times
 * ParseDecimal on a fixed set of texts. Values fills 4096 numbers from a fixed seed once per
 * benchmark, outside the timed loop, and each iteration formats the next number, wrapping around
 * the array.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/objects/number_conversions.h"

namespace {

// Numbers as they appear in page content and dictionaries: object numbers and
// lengths, coordinates with a few decimals, and arbitrary doubles.
std::vector<double> Values(int kind)
{
    // A fixed seed gives every run and both formatting benchmarks the same numbers.
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> whole(0, 100000);
    std::uniform_int_distribution<int> hundredths(0, 99999);
    std::uniform_real_distribution<double> any(-1000, 1000);
    std::vector<double> values(4096);
    for (double& v : values) {
        // Kind 0 gives whole numbers up to 100000, kind 1 gives two decimals (12345 becomes
        // 123.45), and any other kind gives a double in [-1000, 1000).
        v = kind == 0 ? whole(random) : kind == 1 ? hundredths(random) / 100.0 : any(random);
    }
    return values;
}

void BM_AppendPdfNumber(benchmark::State& state)
{
    const std::vector<double> values = Values(static_cast<int>(state.range(0)));
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        // Masking with 4095 wraps the index because the array holds 4096 values: i = 4097 reads
        // values[1].
        AppendPdfNumber(out, 4, values[i++ & 4095]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendPdfNumber)->Arg(0)->Arg(1)->Arg(2)->ArgName("integers|hundredths|any");

// The C library's fixed format as a yardstick (different rounding rules).
void BM_SnprintfFixed(benchmark::State& state)
{
    const std::vector<double> values = Values(static_cast<int>(state.range(0)));
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.4f", values[i++ & 4095]));
    }
}
BENCHMARK(BM_SnprintfFixed)->Arg(0)->Arg(1)->Arg(2)->ArgName("integers|hundredths|any");

void BM_ParseDecimal(benchmark::State& state)
{
    const std::vector<std::string> texts = {"612", "0.24", "-123.4567", "792.000001", "4"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDecimal(texts[i++ % texts.size()]));
    }
}
BENCHMARK(BM_ParseDecimal);

} // namespace

BENCHMARK_MAIN();
