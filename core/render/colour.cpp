/*
 * Works out face colours from the plant record and puts depth records in order. MixFaceColour
 * evaluates three ramps at the same x, blends them by percentage, shifts the lightness by way of
 * HLS and packs the result; EvalColourRamp supplies each ramp's colour by interpolating between
 * neighbouring entries. LookupMixGrid reads a pair of interpolated weights from a grid, and
 * SortByKey sorts in place. Ramps, entries and grid cells outside the record yield zeros instead
 * of an error, and no state is kept between calls.
 */
#include "core/render/colour.h"

#include "core/plant/render_records.h"

// Takes channels on a 0..255 scale and gives h, s and l on a 0..1 scale, h being a fraction of a
// full turn. Pure blue (0, 0, 255) gives h = 4 / 6, s = 1 and l = 0.5.
void RgbToHls(double r, double g, double b, double& h, double& s, double& l) {
    const double k = 0.00392156862745098;
    const double rr = r * k, gg = g * k, bb = b * k;
    double max = rr, min = rr;
    if (gg > max) max = gg;
    if (bb > max) max = bb;
    if (gg < min) min = gg;
    if (bb < min) min = bb;
    l = (max + min) * 0.5;
    // Greys have no hue, and they must leave here because d would be 0 in the divisions below.
    if (max == min) {
        h = 0.0;
        s = 0.0;
        return;
    }
    const double d = max - min;
    if (l < 0.5)
        s = d / (max + min);
    else
        s = d / (2.0 - max - min);
    if (rr == max)
        h = (gg - bb) / d;
    else if (gg == max)
        h = 2.0 + (bb - rr) / d;
    else
        h = 4.0 + (rr - gg) / d;
    h = h * (1.0 / 6.0);
    // Hues between magenta and red come out negative: (255, 0, 255) gives -1 / 6, which becomes 5
    // / 6.
    if (h < 0.0) h = h + 1.0;
}

// One channel as a function of hue: it rises from m1 to m2 over the first sixth of the turn, stays
// at m2 up to one half, falls back until two thirds and then stays at m1. The single wrap each way
// suffices for the thirds HlsToRgb adds or subtracts.
double HueToChannel(double m1, double m2, double h) {
    if (h < 0.0) h = h + 1.0;
    if (h > 1.0) h = h - 1.0;
    if (6.0 * h < 1.0) return m1 + (m2 - m1) * 6.0 * h;
    if (2.0 * h < 1.0) return m2;
    if (3.0 * h < 2.0) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    return m1;
}

void HlsToRgb(double h, double s, double l, double& r, double& g, double& b) {
    if (s == 0.0) {
        r = g = b = l;
    } else {
        // m2 is the highest channel and m1 the lowest, with l midway between them. For h = 0, s =
        // 1, l = 0.5 they are 1 and 0, which gives (255, 0, 0).
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        r = HueToChannel(m1, m2, h + 1.0 / 3.0);
        g = HueToChannel(m1, m2, h);
        b = HueToChannel(m1, m2, h - 1.0 / 3.0);
    }
    r = r * 255.0;
    g = g * 255.0;
    b = b * 255.0;
}

namespace {

// The ColourEntry at byte offset `at`, with a user colour index replaced by
// the user entry (one level).  All-zero when outside the record.
ColourEntry ReadRampEntry(const Plant& p, uint32_t at) {
    const std::size_t size = p.record.size();
    ColourEntry e{0, 0, 0, 0};
    if (!WordsInside(size, at, 1)) return e;
    e = LoadAt<ColourEntry>(p.record.data() + at);
    // The weight byte doubles as a selector: from firstIndex up it names a user entry, whose own
    // weight then replaces it.
    if (e.weight >= usercolour::firstIndex) {
        const std::size_t user = usercolour::EntryOffset(e.weight);
        if (!WordsInside(size, user, 1)) return ColourEntry{0, 0, 0, 0};
        e = LoadAt<ColourEntry>(p.record.data() + user);
    }
    return e;
}

}  // namespace

ColourEntry EvalColourRamp(const Plant& p, double x, uint32_t rampOffset) {
    const uint8_t* base = p.record.data();
    const std::size_t size = p.record.size();
    if (!WordsInside(size, rampOffset, ramp::entries)) return ColourEntry{0, 0, 0, 0};
    const uint32_t n = RecordWord(base, rampOffset, ramp::count);
    // An empty ramp must leave here, since n - 1 below would wrap to 4294967295.
    if (n == 0 || !WordsInside(size, rampOffset, uint64_t{ramp::entries} + n)) return ColourEntry{0, 0, 0, 0};
    const double t = EvalCurve(base, DescriptorAt(base, rampOffset, ramp::position), x);
    uint32_t i = 0;
    double f = 0.0;
    // Testing the upper end first keeps the cast below within range. NaN fails both comparisons
    // and so selects entry 0 with f = 0.
    if (t >= static_cast<double>(n - 1)) {
        i = n - 1;
    } else if (t > 0.0) {
        i = static_cast<uint32_t>(t);
        f = t - static_cast<double>(i);
    }
    const ColourEntry a = ReadRampEntry(p, RecordWord(base, rampOffset, ramp::entries + i));
    double wa = 1.0, wb = 0.0;
    ColourEntry b{0, 0, 0, 0};
    // The last entry has no successor to read, so it is used alone with wa = 1.
    if (i < n - 1) {
        b = ReadRampEntry(p, RecordWord(base, rampOffset, ramp::entries + i + 1));
        wa = 1.0 - f;
        wb = f;
    }
    ColourEntry out;
    // Fractions are cut off, not rounded. With t = 1.25, reds of 100 and 201 in entries 1 and 2
    // give 125.25, stored as 125.
    out.red = static_cast<uint8_t>(static_cast<int>(wa * a.red + wb * b.red));
    out.green = static_cast<uint8_t>(static_cast<int>(wa * a.green + wb * b.green));
    out.blue = static_cast<uint8_t>(static_cast<int>(wa * a.blue + wb * b.blue));
    out.weight = static_cast<uint8_t>(static_cast<int>(wa * a.weight + wb * b.weight));
    return out;
}

uint32_t MixFaceColour(const Plant& p, double x, uint32_t ramp1, int32_t weight1, uint32_t ramp2,
                       int32_t weight2, uint32_t ramp3, double lightnessShift) {
    const ColourEntry e1 = EvalColourRamp(p, x, ramp1);
    // Shares in whole percent, in 64-bit so that no weight a plant file can
    // hold overflows.
    const int64_t c = weight1 > static_cast<int32_t>(e1.weight) ? weight1 : static_cast<int32_t>(e1.weight);
    // weight2 is a percentage of what the first ramp leaves over. With c = 30 and weight2 = 50, e
    // is 50 * 70 / 100 = 35 and rest is 35.
    const int64_t e = static_cast<int64_t>(weight2) * (100 - c) / 100;
    // Taking the remainder gives the third ramp whatever the division cut off, so the three shares
    // add up to 100.
    const int64_t rest = 100 - c - e;
    const ColourEntry e2 = EvalColourRamp(p, x, ramp2);
    const ColourEntry e3 = EvalColourRamp(p, x, ramp3);
    const double r = static_cast<double>(c * e1.red) * 0.01 + static_cast<double>(e * e2.red) * 0.01 +
                     static_cast<double>(rest * e3.red) * 0.01;
    const double g = static_cast<double>(c * e1.green) * 0.01 + static_cast<double>(e * e2.green) * 0.01 +
                     static_cast<double>(rest * e3.green) * 0.01;
    const double b = static_cast<double>(c * e1.blue) * 0.01 + static_cast<double>(e * e2.blue) * 0.01 +
                     static_cast<double>(rest * e3.blue) * 0.01;
    double h, s, l;
    RgbToHls(r, g, b, h, s, l);
    // Shifting l in HLS lightens or darkens the face while h and s stay as they are.
    l = l + lightnessShift;
    if (l > 1.0) l = 1.0;
    if (l < 0.0) l = 0.0;
    double ch[3];
    HlsToRgb(h, s, l, ch[0], ch[1], ch[2]);
    uint32_t out[3];
    for (int k = 0; k < 3; ++k) {
        if (ch[k] < 10.0) ch[k] = 10.0;
        // Only weights outside 0..100 (or a NaN shift) leave 10..255 here;
        // keep every channel a byte and never black.  Capped before the
        // conversion, so that a channel beyond the int range (or infinite)
        // still gives 255 rather than the conversion's out-of-range value.
        if (ch[k] > 255.0) ch[k] = 255.0;
        int32_t v = TruncToInt32OrMin(ch[k]);
        // These integer limits are still needed after the ones on the double: NaN passes both of
        // those comparisons.
        if (v < 10) v = 10;
        if (v > 255) v = 255;
        out[k] = static_cast<uint32_t>(v);
    }
    return WindowsColour(out[0], out[1], out[2]);
}

void LookupMixGrid(const Plant& p, uint32_t grid, uint32_t width, double u, double v, int32_t& pOut,
                   int32_t& qOut) {
    // Set first, so that each early return below leaves p = q = 0.
    pOut = 0;
    qOut = 0;
    // Coordinates this large cannot address a grid inside a record.
    const double far = 4294967296.0;
    // Written as negated less-than tests so that NaN also leaves here, with p = q = 0. It also
    // keeps the casts below within range.
    if (!(u < far) || !(v < far)) return;
    uint64_t iu = 0, iv = 0;
    double fu = 0.0, fv = 0.0;
    if (u > 0.0) {
        iu = static_cast<uint64_t>(u);
        fu = u - static_cast<double>(iu);
    }
    if (v > 0.0) {
        iv = static_cast<uint64_t>(v);
        fv = v - static_cast<double>(iv);
    }
    const uint64_t w = width;
    // The highest of the four word indices, so one bounds test covers all of them. With w = 5, u =
    // 1.5 and v = 2 it is 3 * 5 + 1 + 1 = 17, and 18 words must be present even though fv is 0.
    const uint64_t last = (iv + 1) * w + iu + 1;
    if (!WordsInside(p.record.size(), grid, last + 1)) return;
    const uint8_t* base = p.record.data();
    const uint32_t a = RecordWord(base, grid, static_cast<std::size_t>(iv * w + iu));
    const uint32_t b = RecordWord(base, grid, static_cast<std::size_t>(iv * w + iu + 1));
    const uint32_t c = RecordWord(base, grid, static_cast<std::size_t>((iv + 1) * w + iu));
    const uint32_t d = RecordWord(base, grid, static_cast<std::size_t>(last));
    // A grid word packs p in its upper 24 bits and q in its low 8: 0x1E32 holds p = 30 and q = 50.
    // The two are interpolated separately.
    const double pv = (1.0 - fv) * ((1.0 - fu) * static_cast<double>(a >> 8) + fu * static_cast<double>(b >> 8)) +
                      fv * ((1.0 - fu) * static_cast<double>(c >> 8) + fu * static_cast<double>(d >> 8));
    const double qv =
        (1.0 - fv) * ((1.0 - fu) * static_cast<double>(a & 0xFF) + fu * static_cast<double>(b & 0xFF)) +
        fv * ((1.0 - fu) * static_cast<double>(c & 0xFF) + fu * static_cast<double>(d & 0xFF));
    pOut = TruncToInt32OrMin(pv);
    qOut = TruncToInt32OrMin(qv);
}

// The lower bound is applied last, so it wins if lo > hi; NaN passes through unchanged.
void ClampValue(double& v, double lo, double hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
}

namespace {

// One partition step: pivot records[hi]; returns its final place.
int32_t PartitionByKey(DepthRecord* records, int32_t lo, int32_t hi) {
    const double x = records[hi].key;
    int32_t i = lo - 1;
    int32_t j = hi;
    for (;;) {
        // Both scans stop on keys equal to the pivot and swap them, which keeps long runs of equal
        // keys from splitting lopsidedly but also changes their order.
        i = i + 1;
        while (i < hi && records[i].key < x) i = i + 1;
        j = j - 1;
        while (j > lo && records[j].key > x) j = j - 1;
        if (i >= j) break;
        const DepthRecord t = records[i];
        records[i] = records[j];
        records[j] = t;
    }
    // Here i is the first place whose key belongs at or after the pivot. Keys 3, 1, 2 become 1, 3,
    // 2 in the loop and 1, 2, 3 with this swap, returning 1.
    const DepthRecord t = records[i];
    records[i] = records[hi];
    records[hi] = t;
    return i;
}

}  // namespace

// A range with hi <= lo returns at once, so hi = count - 1 also works for a count of 0.
void SortByKey(DepthRecord* records, int32_t lo, int32_t hi) {
    // The two parts of a partition are sorted independently of each other,
    // so recursing into the smaller one and looping on the larger gives the
    // same order as any other sequence while bounding the depth by log n.
    while (lo < hi) {
        const int32_t i = PartitionByKey(records, lo, hi);
        if (i - lo < hi - i) {
            SortByKey(records, lo, i - 1);
            lo = i + 1;
        } else {
            SortByKey(records, i + 1, hi);
            hi = i - 1;
        }
    }
}
