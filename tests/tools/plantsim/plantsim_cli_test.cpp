// plantsim run as a program: grow, info, and its failures.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/growth/growth.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

namespace {

// Runs the plantsim program through the shell and compares its exit status, streams and output
// files with expected texts or with what the growth library gives when called in this process.
// Each test case makes a temporary directory, writes plant files from BranchingPlantFile there and
// starts the program through Plantsim, which brings back a Run. main must store the program's path
// in gPlantsim before doctest runs the cases, since every command line begins with it.
std::string gPlantsim;
namespace fs = std::filesystem;

struct Run {
    // -1 stands for a shell that did not exit normally; real exit codes run from 0 to 255 and
    // cannot be mistaken for it.
    int status = -1;
    std::string out, err;
};

// A missing file and an empty one both give an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/plantsim-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

// args reaches the shell as it stands, so callers put quotes around the paths in it. The next call
// with the same dir overwrites both stream files, and stdin is /dev/null so that the program
// cannot sit waiting for input.
Run Plantsim(const TempDir& dir, const std::string& args) {
    const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string cmd = "'" + gPlantsim + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    Run r;
    int rc = std::system(cmd.c_str());
    // system gives a wait status and not the exit code itself: on Linux an exit code of 2 arrives
    // as 512.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> v;
    // REQUIRE ends the running test case, so an unreadable file shows up as that and not as a
    // difference in bytes.
    REQUIRE(ReadWholeFile(path, v));
    return v;
}

// Splits at the first colon and space, so a value may contain more of them. Lines without the
// separator are dropped, and a repeated key keeps its last value. The tests read with [], which
// gives an empty string for an absent key, so a line that info leaves out fails its comparison.
std::map<std::string, std::string> InfoLines(const std::string& text) {
    std::map<std::string, std::string> m;
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        auto colon = line.find(": ");
        if (colon != std::string::npos) m[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return m;
}

// The test plant with a branching stem, so that growth draws numbers.
std::vector<uint8_t> BranchingPlantFile() {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    int32_t place = AppendPlacement(b, PlacementFields{.polarMin = 0.2, .polarMax = 1.0, .azimuthMax = 6.0});
    ElementTypeFields stem = DefaultElementTypeFields(b, parts.growthModel);
    stem.maxChildren = 3;
    ChildRuleFields rule = DefaultChildRuleFields(b, 0, place);
    rule.birthByGrowth = MakeCurveRef(AppendConstantCurve(b, 0.02));
    rule.maxCount = 3;
    stem.rules.push_back(rule);
    int32_t stemType = AppendElementType(b, stem);
    // The stem type has no index until it has been appended, so its rule gets the child type only
    // now. Rule 0 of the stem type then points back at the stem type, which lets stems bear stems.
    SetRuleChildType(b, stemType, 0, stemType);
    SetRuleChildType(b, parts.rootType, 0, stemType);
    // Element 1 is already in the plant, so changing the rules alone would leave it with its old
    // type.
    Put(ElementBytes(b, 1), element_rec::type, stemType);
    // At 600 seconds a step a day has 144 steps; the --days case and the age checks rely on this.
    SetField(b, plant_rec::stepPeriod, 600);
    return BuildPlantFile(b);
}

}  // namespace

TEST_CASE("plantsim grow: the result is GrowthStep(N) with the seed, saved whole") {
    TempDir dir;
    const std::vector<uint8_t> file = BranchingPlantFile();
    WriteBytes(dir / "in.plt", file);
    struct Case {
        std::string args;
        uint32_t seed, steps;
    };
    // Without --seed the program must act as if given seed 1. Three days are 3 * 86400 / 600 = 432
    // steps. Zero steps must still write a file.
    const Case cases[] = {
        {"--steps 500", 1, 500},
        {"--steps 500 --seed 77", 77, 500},
        {"--days 3 --seed 9", 9, 3 * 86400 / 600},
        {"--steps 0", 1, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.args);
        Run r = Plantsim(dir, "grow '" + (dir / "in.plt") + "' " + c.args + " -o '" + (dir / "out.plt") + "'");
        INFO(r.err);
        // All cases write to the same out.plt, so a failed run has to stop here or the file of the
        // case before would be compared.
        REQUIRE(r.status == 0);
        CHECK(r.err.empty());  // no progress bar when stderr is not a terminal
        Plant p;
        REQUIRE(LoadPlantBytes(file, p) == kLoadOk);
        RandomState rs;
        SeedRandom(rs, c.seed);
        GrowthStep(p, rs, c.steps);
        CHECK(ReadBytes(dir / "out.plt") == SerializePlant(p));
    }
}

TEST_CASE("plantsim grow: care options are applied before growing") {
    TempDir dir;
    WriteBytes(dir / "in.plt", BranchingPlantFile());
    Run r = Plantsim(dir, "grow '" + (dir / "in.plt") + "' --steps 3 --water 0.25 --fertilizer 0.75 --light 0.1 "
                          "--temperature 31.5 --auto-care off -o '" + (dir / "out.plt") + "'");
    INFO(r.err);
    REQUIRE(r.status == 0);
    Run info = Plantsim(dir, "info '" + (dir / "out.plt") + "'");
    REQUIRE(info.status == 0);
    auto m = InfoLines(info.out);
    // Compared as text: info has to print 0.25, not 0.250000.
    CHECK(m["water"] == "0.25");  // the test species uses no water
    CHECK(m["fertilizer"] == "0.75");
    CHECK(m["light"] == "0.1");
    CHECK(m["temperature"] == "31.5");
    CHECK(m["stepCount"] == "3");

    // Automatic care on: the ideal values (1, 1, 0.5, 20) win at every step.
    r = Plantsim(dir, "grow '" + (dir / "in.plt") + "' --steps 1 --water 0.25 --auto-care on -o '" +
                          (dir / "out2.plt") + "'");
    REQUIRE(r.status == 0);
    m = InfoLines(Plantsim(dir, "info '" + (dir / "out2.plt") + "'").out);
    CHECK(m["water"] == "1");
    CHECK(m["temperature"] == "20");
    // A new plant has flags 8, as the info test shows; switching automatic care on adds 4, which
    // makes 0xc.
    CHECK(m["flags"] == "0x0000000c");
}

TEST_CASE("plantsim info: key: value lines, the age as the Info page words it") {
    TempDir dir;
    WriteBytes(dir / "in.plt", BranchingPlantFile());
    Run r = Plantsim(dir, "info '" + (dir / "in.plt") + "'");
    REQUIRE(r.status == 0);
    auto m = InfoLines(r.out);
    CHECK(m["name"] == "Test plant");
    CHECK(m["age"] == "0 hours");
    CHECK(m["elements"] == "2");
    CHECK(m["stepCount"] == "0");
    CHECK(m["stepPeriod"] == "600");
    CHECK(m["water"] == "1");
    CHECK(m["fertilizer"] == "1");
    CHECK(m["light"] == "0.5");
    CHECK(m["temperature"] == "20");
    CHECK(m["flags"] == "0x00000008");
    CHECK(m["version"] == "1.3");

    // 25 hours and 1 step of 10 minutes.
    REQUIRE(Plantsim(dir, "grow '" + (dir / "in.plt") + "' --steps 151 -o '" + (dir / "old.plt") + "'").status == 0);
    m = InfoLines(Plantsim(dir, "info '" + (dir / "old.plt") + "'").out);
    // 151 * 600 = 90600 seconds: 86400 make the day, 3600 the hour, and the last 600 are dropped
    // because the age is rounded down.
    CHECK(m["age"] == "1 day, 1 hour");
}

TEST_CASE("plantsim: bad files and bad arguments fail with a message and leave no output") {
    TempDir dir;
    WriteBytes(dir / "in.plt", BranchingPlantFile());
    std::vector<uint8_t> shortFile(1000, 0);
    WriteBytes(dir / "short.plt", shortFile);
    std::vector<uint8_t> broken = BranchingPlantFile();
    // Patching the finished bytes leaves the rest of the file as it was. The offsets here and
    // below are tied to the file layout: if that moves, they must move with it, or another field
    // gets changed.
    StoreAt<int32_t>(broken.data() + 2304, 0);  // step period 0
    WriteBytes(dir / "broken.plt", broken);
    std::vector<uint8_t> noAuto = BranchingPlantFile();
    StoreAt<uint32_t>(noAuto.data() + 2624, 0);  // automatic care not allowed
    WriteBytes(dir / "noauto.plt", noAuto);

    const std::string in = "'" + (dir / "in.plt") + "'", out = "'" + (dir / "out.plt") + "'";
    struct Case {
        std::string args;
        std::string mention;  // a text the message must contain
    };
    // Each mention names the file, option or command at fault, so a run that fails for some other
    // reason is noticed. A command line without -o has to be answered with the long name,
    // --output.
    const Case cases[] = {
        {"grow '" + (dir / "missing.plt") + "' --steps 5 -o " + out, "missing.plt"},
        {"grow '" + (dir / "short.plt") + "' --steps 5 -o " + out, "short.plt"},
        {"grow '" + (dir / "broken.plt") + "' --steps 5 -o " + out, "broken.plt"},
        {"info '" + (dir / "short.plt") + "'", "short.plt"},
        {"grow " + in + " -o " + out, "--steps"},
        {"grow " + in + " --steps 5 --days 2 -o " + out, "--days"},
        {"grow " + in + " --steps -3 -o " + out, "--steps"},
        {"grow " + in + " --steps 5", "--output"},
        {"grow " + in + " --steps 5 --water 1.5 -o " + out, "--water"},
        {"grow " + in + " --steps 5 --temperature 60 -o " + out, "--temperature"},
        {"grow " + in + " --steps 5 --auto-care maybe -o " + out, "auto-care"},
        {"grow '" + (dir / "noauto.plt") + "' --steps 5 --auto-care on -o " + out, "automatic care"},
        {"grow " + in + " --steps 5 -o '" + (dir / "no/such/dir/out.plt") + "'", "out.plt"},
        {"frobnicate", "frobnicate"},
        {"", "usage"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.args);
        Run r = Plantsim(dir, c.args);
        INFO(r.err);
        CHECK(r.status != 0);
        CHECK(r.err.find(c.mention) != std::string::npos);
        // The cases share one directory, so a file left by one of them would make the later ones
        // fail here too.
        CHECK_FALSE(fs::exists(dir.path / "out.plt"));
    }
}

int main(int argc, char** argv) {
    doctest::Context context;
    // The first argument that is not a doctest option is the plantsim program.
    for (int i = 1; i < argc; ++i) {
        // doctest options carry their values after an equals sign, so a word without a leading
        // dash can be taken as the program.
        if (argv[i][0] != '-') {
            gPlantsim = argv[i];
            break;
        }
    }
    if (gPlantsim.empty()) {
        std::fprintf(stderr, "usage: plantsim_cli_test PLANTSIM [doctest options]\n");
        return 2;
    }
    context.applyCommandLine(argc, argv);
    return context.run();
}
