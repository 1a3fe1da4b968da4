// INI store throughput: parse and write a 1 MB parameter file and a 1 MB file
// of sorted keys, beside libinih doing the same parse in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pax/pax_ini.h"
#include "support/ini.h"

#if defined(PAX_BENCH_INIH)
// libinih's entry points, renamed in the copy the benchmark links (its
// ini_parse has the same name as ours).
extern "C" {
using InihHandler = int (*)(void *user, const char *section, const char *name, const char *value);
int inih_ref_parse_string(const char *text, InihHandler handler, void *user);
}
#endif

namespace {

constexpr std::size_t kTargetBytes = 1 << 20;

// The keys of one axis section of a parameter file, with integer or
// three-decimal values as the parameter file writes them.
const char *const kAxisKeys[] = {
    "PulseMode", "PulseUnit", "BackLash", "EncoderCountMode", "EncoderCountReverse", "StartVel", "RunVel",
    "StopVel", "Tacc", "Tdec", "Tspara", "PlanMode", "HomeVelLow", "HomeVelHigh", "HomeTacc", "HomeMode",
    "HomeDir", "HomingLatchSrc", "HomeHighValid", "HomeFinishMode", "HomeOffsetPos", "EzHighValid", "SlValid",
    "SlSource", "SlStopMode", "SlNlimitValue", "SlPlimitValue", "ElValid", "ElHighValid", "ElStopMode",
    "EMGValid", "EMGHighValid", "AlmValid", "AlmHighValid", "InpValid", "InpHighValid", "DstpValid",
    "DstpHighValid", "DstpTime", "PelMsgMapIoType", "PelMsgMapIoIndex", "PelMsgMapIoFilter", "NelMsgMapIoType",
    "NelMsgMapIoIndex", "NelMsgMapIoFilter", "OrgMsgMapIoType", "OrgMsgMapIoIndex", "OrgMsgMapIoFilter",
    "EmgMsgMapIoType", "EmgMsgMapIoIndex", "EmgMsgMapIoFilter", "DstpMsgMapIoType", "DstpMsgMapIoIndex",
    "DstpMsgMapIoFilter", "AlmMsgMapIoType", "AlmMsgMapIoIndex", "AlmMsgMapIoFilter", "InpMsgMapIoType",
    "InpMsgMapIoIndex", "InpMsgMapIoFilter",
};

void append_line(std::string &text, const char *format, auto... args) {
    char line[128];
    int n = std::snprintf(line, sizeof line, format, args...);
    text.append(line, static_cast<std::size_t>(n));
}

// Built through the store and written out, so the file has the key order a
// parameter file written by the library has.
std::string parameter_file() {
    INI *ini = ini_parse(nullptr, nullptr, nullptr);
    ini_put(ini, "CardInf", "FileValid", "65278");
    std::size_t estimate = 0;
    for (int axis = 0; estimate < kTargetBytes; ++axis) {
        const std::string section = "ParaAxis" + std::to_string(axis);
        estimate += section.size() + 4;
        int k = 0;
        for (const char *key : kAxisKeys) {
            if (++k % 3 == 0) ini_putf(ini, section.c_str(), key, "%.3f", (axis * 7 + k) * 0.125);
            else ini_putf(ini, section.c_str(), key, "%d", (axis + k) % 8);
            estimate += std::strlen(key) + std::strlen(ini_get(ini, section.c_str(), key, nullptr)) + 4;
        }
    }
    std::string text;
    pax::ini_write_text(*ini, text);
    ini_free(ini);
    return text;
}

std::string sorted_keys(std::size_t bytes) {
    std::string text = "\n[Table]\n";
    for (int i = 0; text.size() < bytes; ++i) append_line(text, "Point%07d = %d.%03d\n", i, i / 1000, i % 1000);
    return text;
}

const std::string &sample(int which) {
    static const std::string params = parameter_file();
    static const std::string sorted = sorted_keys(kTargetBytes);
    return which == 0 ? params : sorted;
}

void label(benchmark::State &state, int which) { state.SetLabel(which == 0 ? "parameter file" : "sorted keys"); }

std::string scratch_file() {
    return (std::filesystem::temp_directory_path() / ("pax_bench_ini_" + std::to_string(getpid()) + ".ini")).string();
}

void BM_PaxParse(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    const std::string &text = sample(which);
    for (auto _ : state) {
        int err = 0;
        INI *ini = ini_parse(text.c_str(), &err, nullptr);
        if (err != 1) state.SkipWithError("parse failed");
        ini_free(ini);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    label(state, which);
}
BENCHMARK(BM_PaxParse)->Arg(0)->Arg(1);

void BM_PaxWriteText(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    INI *ini = ini_parse(sample(which).c_str(), nullptr, nullptr);
    std::string out;
    for (auto _ : state) {
        out.clear();
        pax::ini_write_text(*ini, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != sample(which)) state.SkipWithError("write does not reproduce the file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    label(state, which);
    ini_free(ini);
}
BENCHMARK(BM_PaxWriteText)->Arg(0)->Arg(1);

void BM_PaxWriteFile(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    INI *ini = ini_parse(sample(which).c_str(), nullptr, nullptr);
    const std::string path = scratch_file();
    for (auto _ : state)
        if (ini_write(ini, path.c_str()) != 1) state.SkipWithError("write failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample(which).size()));
    label(state, which);
    std::remove(path.c_str());
    ini_free(ini);
}
BENCHMARK(BM_PaxWriteFile)->Arg(0)->Arg(1);

// Sorted keys of growing count: the fitted curve shows the cost per key stays
// logarithmic although the tree itself is a chain.
void BM_PaxParseSortedScaling(benchmark::State &state) {
    const std::string text = sorted_keys(static_cast<std::size_t>(state.range(0)) * 20);
    for (auto _ : state) ini_free(ini_parse(text.c_str(), nullptr, nullptr));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PaxParseSortedScaling)->RangeMultiplier(2)->Range(25000, 400000)->Complexity(benchmark::oNLogN);

// Two sorted runs interleaved (a0 b0 a1 b1 ...): each new key falls inside
// the tree, where only the ordered index keeps the walks short.
void BM_PaxParseInterleavedScaling(benchmark::State &state) {
    std::string text = "\n[Table]\n";
    for (int64_t i = 0; i < state.range(0) / 2; ++i) {
        append_line(text, "A%07lld = 1\n", static_cast<long long>(i));
        append_line(text, "B%07lld = 2\n", static_cast<long long>(i));
    }
    for (auto _ : state) ini_free(ini_parse(text.c_str(), nullptr, nullptr));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PaxParseInterleavedScaling)->RangeMultiplier(2)->Range(25000, 400000)->Complexity(benchmark::oNLogN);

#if defined(PAX_BENCH_INIH)

struct Entry {
    std::string section, key, value;
};

// The same work as the store's parse: every pair kept in memory.
int keep_entry(void *user, const char *section, const char *name, const char *value) {
    static_cast<std::vector<Entry> *>(user)->push_back({section, name, value});
    return 1;
}

int count_entry(void *user, const char *, const char *, const char *) {
    ++*static_cast<std::size_t *>(user);
    return 1;
}

void BM_InihParseKeep(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    const std::string &text = sample(which);
    for (auto _ : state) {
        std::vector<Entry> entries;
        if (inih_ref_parse_string(text.c_str(), keep_entry, &entries) != 0) state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    label(state, which);
}
BENCHMARK(BM_InihParseKeep)->Arg(0)->Arg(1);

// libinih's tokenizer alone, with a handler that keeps nothing.
void BM_InihParseCallbackOnly(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    const std::string &text = sample(which);
    for (auto _ : state) {
        std::size_t pairs = 0;
        if (inih_ref_parse_string(text.c_str(), count_entry, &pairs) != 0) state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(pairs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    label(state, which);
}
BENCHMARK(BM_InihParseCallbackOnly)->Arg(0)->Arg(1);

// libinih has no writer: the pairs it read are printed back with stdio, as an
// application using it would do.
void BM_InihWriteFile(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    std::vector<Entry> entries;
    inih_ref_parse_string(sample(which).c_str(), keep_entry, &entries);
    const std::string path = scratch_file();
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "w");
        if (!file) {
            state.SkipWithError("cannot open");
            break;
        }
        const std::string *section = nullptr;
        for (const Entry &e : entries) {
            if (!section || *section != e.section) {
                std::fprintf(file, "\n[%s]\n", e.section.c_str());
                section = &e.section;
            }
            std::fprintf(file, "%s = %s\n", e.key.c_str(), e.value.c_str());
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample(which).size()));
    label(state, which);
    std::remove(path.c_str());
}
BENCHMARK(BM_InihWriteFile)->Arg(0)->Arg(1);

#endif

}  // namespace

BENCHMARK_MAIN();
