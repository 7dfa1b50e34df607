#include "bench/SjisTexts.h"
#include "tag/TagText.h"
#include "tests/support/HanKanaReference.h"
#include "text/HenkanFnc.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace verandel;

namespace {

verandel::TTagRequest Request()
{
    // Standby "テスト動画", title "テスト" in CP932.
    return verandel::TTagRequest{mmCopy,
                                 "../movie/sample.amc",
                                 TDataKind::dkDownload,
                                 "\x83\x65\x83\x58\x83\x67\x93\xAE\x89\xE6",
                                 "\x83\x65\x83\x58\x83\x67",
                                 123456,
                                 false,
                                 TVoice::vcQcelp};
}

void ComposeTagTextGivenSeparator(benchmark::State& State)
{
    const TTagRequest R = Request();
    for (auto _ : State)
        benchmark::DoNotOptimize(ComposeTagText(R, ','));
}
BENCHMARK(ComposeTagTextGivenSeparator);

// Includes opening the user's locale on each call, as the make command does.
void ComposeTagTextUserLocale(benchmark::State& State)
{
    const TTagRequest R = Request();
    for (auto _ : State)
        benchmark::DoNotOptimize(ComposeTagText(R));
}
BENCHMARK(ComposeTagTextUserLocale);

// Width conversion of 10 MB already in memory into a buffer of twice its size, both paged in
// by a first run; against the character-at-a-time reference of the tests.
void WidenKana(benchmark::State& State, std::string (*MakeText)(std::size_t), bool Reference)
{
    const std::string Text = MakeText(10'000'000);
    std::vector<char> Out(2 * Text.size());
    HanKanaToZen(Text.data(), Text.size(), Out.data());
    for (auto _ : State) {
        if (Reference)
            benchmark::DoNotOptimize(reference::HanKanaToZen(Text));
        else
            benchmark::DoNotOptimize(HanKanaToZen(Text.data(), Text.size(), Out.data()));
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Text.size()));
    State.counters["bytes"] = static_cast<double>(Text.size());
}
BENCHMARK_CAPTURE(WidenKana, kana_heavy_ours, bench::KanaHeavyText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WidenKana, kana_heavy_reference, bench::KanaHeavyText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WidenKana, mixed_ours, bench::MixedText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WidenKana, mixed_reference, bench::MixedText, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
