// plantc: compiles a species source into a plant file, or decompiles a
// plant file into a source that compiles back to the same bytes.
//
//   plantc SPECIES.toml -o OUT.plt [--no-icon]
//   plantc --decompile IN.plt -o OUT.toml [--structured]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/plant/plant_file.h"
#include "tools/plantc/plantc.h"
#include "tools/plantc/text_fit.h"

// Reads the command line, loads the whole input into memory, converts it in one direction and
// writes the result. Nothing is written until the conversion has succeeded, so a failed run leaves
// an existing output file alone. Usage returns the exit status 2, which main passes on for bad
// arguments and for the help options; read, conversion and write failures give 1.
static int Usage() {
    std::fprintf(stderr,
                 "usage: plantc SPECIES.toml -o OUT.plt [--no-icon]\n"
                 "       plantc --decompile IN.plt -o OUT.toml [--structured]\n"
                 "  --no-icon      keep a blank icon instead of rendering the grown plant\n"
                 "  --structured   decompile to named records even when the file would not\n"
                 "                 compile back byte for byte (otherwise it is carried raw)\n");
    return 2;
}

int main(int argc, char** argv) {
    std::string in, out;
    bool decompile = false, structured = false;
    CompileOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A final -o without a value falls through to the leading-dash test and ends in the usage
        // text.
        if (a == "-o" && i + 1 < argc) out = argv[++i];
        else if (a == "--decompile") decompile = true;
        else if (a == "--no-icon") options.renderIcon = false;
        else if (a == "--structured") structured = true;
        else if (a == "-h" || a == "--help") return Usage();
        else if (!a.empty() && a[0] == '-') return Usage();
        else if (in.empty()) in = a;
        else return Usage();
    }
    // Both names are required, so output never goes to a default place.
    if (in.empty() || out.empty()) return Usage();
    std::vector<uint8_t> input;
    if (!ReadWholeFile(in, input)) {
        std::fprintf(stderr, "plantc: cannot read %s\n", in.c_str());
        return 1;
    }
    std::vector<uint8_t> result;
    if (decompile) {
        std::string source, error;
        if (!DecompilePlant(input, source, error, structured)) {
            std::fprintf(stderr, "plantc: %s: %s\n", in.c_str(), error.c_str());
            return 1;
        }
        result.assign(source.begin(), source.end());
    } else {
        std::string error;
        std::vector<std::string> warnings;
        if (!CompileSpecies(std::string(input.begin(), input.end()), in, options, result, error, &warnings)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
        // The compiled bytes are loaded back so that the fit check sees the texts as stored in the
        // plant file. Its warnings do not change the exit status, and a failed load merely skips
        // them.
        Plant p;
        if (LoadPlantBytes(result, p) == kLoadOk) {
            for (const std::string& w : InfoPageFitWarnings(GetText(p, plant_rec::plantName), GetText(p, plant_rec::careTips)))
                std::fprintf(stderr, "%s: warning: %s\n", in.c_str(), w.c_str());
        }
    }
    if (WriteFileReplacing(out, result) != 0) {
        std::fprintf(stderr, "plantc: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
