// Every lookup and every name test reads its resources afresh; these figures show what that
// costs with the game's own tables and word lists, read from disk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/name_filter.h"
#include "text/translator.h"

namespace {

void BM_GetTranslation_LastLineOfMainTable(benchmark::State& state) {
    gw::Translator translator(gw::resourceLoaderFor(gw::defaultResourceRoot()));
    translator.SetLanguage(gw::Language::spanish);
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.GetTranslation("Enter your name"));
    }
}
BENCHMARK(BM_GetTranslation_LastLineOfMainTable);

void BM_GetTranslation_LastLineOfMainTable_Cached(benchmark::State& state) {
    gw::Translator translator(
        gw::cachingResourceLoader(gw::resourceLoaderFor(gw::defaultResourceRoot())));
    translator.SetLanguage(gw::Language::spanish);
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.GetTranslation("Enter your name"));
    }
}
BENCHMARK(BM_GetTranslation_LastLineOfMainTable_Cached);

void BM_GetMeldeTranslation(benchmark::State& state) {
    gw::Translator translator(gw::resourceLoaderFor(gw::defaultResourceRoot()));
    translator.SetLanguage(gw::Language::german);
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.GetMeldeTranslation("Not enough coins!"));
    }
}
BENCHMARK(BM_GetMeldeTranslation);

// A language switch with 100 registered fields, as a settings screen over the menus holds.
void BM_TranslateEverything_100Fields(benchmark::State& state) {
    gw::Translator translator(gw::resourceLoaderFor(gw::defaultResourceRoot()));
    std::vector<std::string> texts(100, "Game Settings");
    for (std::string& t : texts) {
        translator.RegisterTextField(gw::Translator::TextFieldList::sonstiges,
                                     {[&t] { return t; }, [&t](const std::string& s) { t = s; }});
    }
    gw::Language language = gw::Language::english;
    for (auto _ : state) {
        language = gw::nextLanguage(language);
        translator.SetLanguage(language);
        translator.TranslateEverything();
    }
}
BENCHMARK(BM_TranslateEverything_100Fields)->Unit(benchmark::kMillisecond);

// Both tests a confirmed name goes through, for a name that passes every list.
void BM_NameFilter_AcceptedName(benchmark::State& state) {
    gw::NameFilter filter(gw::resourceLoaderFor(gw::defaultResourceRoot()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.IsAllowed("maximilian") &&
                                 filter.isAllowedCharToI("maximilian"));
    }
}
BENCHMARK(BM_NameFilter_AcceptedName)->Unit(benchmark::kMicrosecond);

}  // namespace
