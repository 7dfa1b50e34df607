#include "tag/TagText.h"
#include "text/HenkanFnc.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace verandel;

namespace {

verandel::TTagRequest Request()
{
    // Standby "テスト動画", title "テスト" in CP932.
    return verandel::TTagRequest{mmCopy, "../movie/sample.amc", TDataKind::dkDownload, "\x83\x65\x83\x58\x83\x67\x93\xAE\x89\xE6",
                                 "\x83\x65\x83\x58\x83\x67", 123456, false, TVoice::vcQcelp};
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

// 10 MB of file-name-like text: ASCII, half-width kana with and without marks,
// half-width punctuation, hiragana and kanji.
std::string MixedText()
{
    static const char* const Pieces[] = {
        "movie_01.amc ", "\xC3\xDE\xB0\xC0", "\xCA\xDF\xBF\xBA\xDD", "\xB6\xDE\xB7\xDE\xB8\xDE",
        "\xA2\xB1\xA3\xA4\xA1", "\x82\xA0\x82\xA2\x82\xA4", "\x95\x5C\x8E\xA6\x93\xAE\x89\xE6",
        "\xB3\xDE\xDC\xA6\xDD", "2024-05-01 ", "\x83\x5C\x83\x74\x83\x67",
    };
    std::mt19937 Random(1);
    std::string S;
    S.reserve(10'000'000 + 16);
    while (S.size() < 10'000'000)
        S += Pieces[Random() % (sizeof Pieces / sizeof Pieces[0])];
    return S;
}

void HanKanaToZenMixed(benchmark::State& State)
{
    const std::string Text = MixedText();
    for (auto _ : State)
        benchmark::DoNotOptimize(HanKanaToZen(Text));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(HanKanaToZenMixed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
