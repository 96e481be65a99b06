// The runtime's C interface: versions, handles, buffers, relative direction and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "phonon_session.h"

using namespace phonon_test;

namespace {

// Drives the Steam Audio C interface with good and bad arguments, mostly from tables of cases.
// Objects are created through an out pointer and released through a pointer to the handle, which
// the release sets to null. Where rendered sound is judged, the expected samples come from a
// second render by a fresh effect, because an effect carries history from block to block. Session,
// from the shared header, supplies the context and the HRTF that most tests build on.
TEST(ContextTest, AcceptsTheSameMajorAndAnOlderOrEqualMinor) {
    struct Case {
        IPLuint32 version;
        IPLerror expected;
    };
    // A version packs major, minor and patch as 0x00MMmmpp, so 0x00040801 is 4.8.1. The patch does
    // not matter: 0x000400FF is 4.0 with patch 255 and passes, while 4.9 is refused for its newer
    // minor and both 5.8 and 3.8 for their major.
    const Case cases[] = {
        {STEAMAUDIO_VERSION, IPL_STATUS_SUCCESS}, {0x00040801u, IPL_STATUS_SUCCESS},
        {0x00040800u, IPL_STATUS_SUCCESS},        {0x000400FFu, IPL_STATUS_SUCCESS},
        {0x00040900u, IPL_STATUS_FAILURE},        {0x00050801u, IPL_STATUS_FAILURE},
        {0x00030801u, IPL_STATUS_FAILURE},        {0u, IPL_STATUS_FAILURE},
    };
    // The table is written around this version. If the header moves on, this line fails first and
    // says that the rows need new numbers.
    EXPECT_EQ(STEAMAUDIO_VERSION, 0x00040801u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        IPLContextSettings s{};
        s.version = c.version;
        IPLContext context = reinterpret_cast<IPLContext>(&s);  // must stay untouched on failure
        EXPECT_EQ(iplContextCreate(&s, &context), c.expected);
        if (c.expected == IPL_STATUS_SUCCESS) {
            EXPECT_NE(context, nullptr);
            iplContextRelease(&context);
            EXPECT_EQ(context, nullptr);
        } else {
            EXPECT_EQ(context, reinterpret_cast<IPLContext>(&s));
        }
    }
    IPLContextSettings s{};
    s.version = STEAMAUDIO_VERSION;
    IPLContext context = nullptr;
    // Null settings and a null out pointer are refused with a status and must not be dereferenced.
    EXPECT_EQ(iplContextCreate(nullptr, &context), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplContextCreate(&s, nullptr), IPL_STATUS_FAILURE);
}

// The allocator callbacks take no user pointer, so they can count only in globals; the test that
// uses them sets both to 0 first.
int g_allocations = 0;
int g_frees = 0;
void* IPLCALL counting_allocate(IPLsize size, IPLsize alignment) {
    ++g_allocations;
    void* p = nullptr;
#if defined(_WIN32)
    p = _aligned_malloc(size, alignment);
#else
    // posix_memalign reports failure by its return value and need not leave p null, so null is set
    // here. It also wants an alignment that is a power of two and a multiple of the pointer size.
    if (posix_memalign(&p, alignment, size) != 0) p = nullptr;
#endif
    return p;
}
void IPLCALL counting_free(void* block) {
    ++g_frees;
#if defined(_WIN32)
    // Memory from _aligned_malloc must go back through _aligned_free; plain free would corrupt the
    // heap.
    _aligned_free(block);
#else
    free(block);
#endif
}

// Builds a context, an HRTF, an effect and two buffers on the counting allocator, renders, then
// releases the context first and the effect last. Equal counts at the end show that nothing leaked
// and nothing was freed twice.
TEST(ContextTest, EverythingGoesThroughTheCallersAllocatorAndReleasesInAnyOrder) {
    g_allocations = g_frees = 0;
    IPLContextSettings s{};
    s.version = STEAMAUDIO_VERSION;
    s.allocateCallback = counting_allocate;
    s.freeCallback = counting_free;
    IPLContext context = nullptr;
    ASSERT_EQ(iplContextCreate(&s, &context), IPL_STATUS_SUCCESS);
    IPLAudioSettings as{kRate, kFrame};
    IPLHRTFSettings hs{};
    hs.volume = 1.0f;
    IPLHRTF hrtf = nullptr;
    ASSERT_EQ(iplHRTFCreate(context, &as, &hs, &hrtf), IPL_STATUS_SUCCESS);
    IPLBinauralEffectSettings es{hrtf};
    IPLBinauralEffect effect = nullptr;
    ASSERT_EQ(iplBinauralEffectCreate(context, &as, &es, &effect), IPL_STATUS_SUCCESS);
    IPLAudioBuffer in{}, out{};
    ASSERT_EQ(iplAudioBufferAllocate(context, 1, kFrame, &in), IPL_STATUS_SUCCESS);
    ASSERT_EQ(iplAudioBufferAllocate(context, 2, kFrame, &out), IPL_STATUS_SUCCESS);
    // Five objects exist by now, so a smaller count would mean that one of them took its memory
    // from elsewhere.
    EXPECT_GT(g_allocations, 4);
    // Rendering allocates nothing, moving or not.
    const int before = g_allocations;
    const std::vector<float> signal = noise(kFrame, 1);
    std::copy(signal.begin(), signal.end(), in.data[0]);
    for (int b = 0; b < 50; ++b) {
        // The second angle cycles through 0, 10 and 20, and from block 25 the first runs from 175
        // to 343 in steps of 7, so the direction changes from block to block.
        IPLBinauralEffectParams p{toward(b < 25 ? 30.0 : b * 7.0, b % 3 * 10.0), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f,
                                  hrtf, nullptr};
        iplBinauralEffectApply(effect, &p, &in, &out);
    }
    iplBinauralEffectReset(effect);
    // Covers the reset as well as the 50 blocks. An allocation here would happen on the audio
    // thread in a real program.
    EXPECT_EQ(g_allocations, before);
    iplAudioBufferFree(context, &in);
    iplAudioBufferFree(context, &out);
    // The context goes first: the HRTF and the effect keep what they need alive.
    iplContextRelease(&context);
    iplHRTFRelease(&hrtf);
    // The effect still holds references, so some memory must be outstanding although the caller's
    // context and HRTF handles are gone.
    EXPECT_LT(g_frees, g_allocations);
    iplBinauralEffectRelease(&effect);
    // Releasing the last holder frees the rest.
    EXPECT_EQ(g_frees, g_allocations);
    EXPECT_EQ(hrtf, nullptr);
    EXPECT_EQ(effect, nullptr);
}

// Two kinds of nothing: a null pointer to a handle, and a valid pointer to a null handle. There is
// nothing to expect beyond returning.
TEST(ContextTest, ReleasingNothingIsHarmless) {
    iplContextRelease(nullptr);
    iplHRTFRelease(nullptr);
    iplBinauralEffectRelease(nullptr);
    IPLContext c = nullptr;
    IPLHRTF h = nullptr;
    IPLBinauralEffect e = nullptr;
    iplContextRelease(&c);
    iplHRTFRelease(&h);
    iplBinauralEffectRelease(&e);
    iplBinauralEffectReset(nullptr);
}

TEST(AudioBufferTest, OneBlockOfChannelPointersThenSamples) {
    Session session;
    IPLAudioBuffer b{};
    ASSERT_EQ(iplAudioBufferAllocate(session.context, 3, 100, &b), IPL_STATUS_SUCCESS);
    EXPECT_EQ(b.numChannels, 3);
    EXPECT_EQ(b.numSamples, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 64, 0u);
    // The samples follow the three channel pointers directly, so with 8-byte pointers data[0] lies
    // 24 bytes into the block. The block starts on a 64-byte boundary, but the samples then do
    // not.
    EXPECT_EQ(reinterpret_cast<char*>(b.data[0]), reinterpret_cast<char*>(b.data) + 3 * sizeof(float*));
    EXPECT_EQ(b.data[1], b.data[0] + 100);
    EXPECT_EQ(b.data[2], b.data[1] + 100);
    // Gives each sample a value of its own, so a swapped channel or index shows: channel 2, sample
    // 5 holds 2005 and must land at interleaved[5 * 3 + 2].
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 100; ++i) b.data[c][i] = float(c * 1000 + i);
    std::vector<float> interleaved(300, -1.0f);
    iplAudioBufferInterleave(session.context, &b, interleaved.data());
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(interleaved[size_t(i * 3 + c)], float(c * 1000 + i));
    // A null context or a null destination must make the call return without harm.
    iplAudioBufferInterleave(nullptr, &b, interleaved.data());
    iplAudioBufferInterleave(session.context, &b, nullptr);
    iplAudioBufferFree(session.context, &b);
    // Freeing clears the data pointer but keeps the counts. The null pointer is what makes the
    // second free below do nothing.
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.numChannels, 3);
    EXPECT_EQ(b.numSamples, 100);
    iplAudioBufferFree(session.context, &b);
    iplAudioBufferFree(session.context, nullptr);
}

TEST(AudioBufferTest, RefusesBadSizes) {
    Session session;
    struct Case {
        IPLContext context;
        IPLint32 channels, samples;
        // False passes a null out pointer instead of the buffer.
        bool buffer;
        IPLerror expected;
    };
    // The last row asks for nearly 2^64 bytes, where rounding up could wrap round to a small
    // block. It must be answered as out of memory, unlike the sizes below 1, which are bad
    // arguments.
    const Case cases[] = {
        {session.context, 0, 256, true, IPL_STATUS_FAILURE},  {session.context, -1, 256, true, IPL_STATUS_FAILURE},
        {session.context, 1, 0, true, IPL_STATUS_FAILURE},    {session.context, 1, -5, true, IPL_STATUS_FAILURE},
        {nullptr, 1, 256, true, IPL_STATUS_FAILURE},          {session.context, 1, 256, false, IPL_STATUS_FAILURE},
        {session.context, 0x7FFFFFFF, 0x7FFFFFFF, true, IPL_STATUS_OUTOFMEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.samples);
        IPLAudioBuffer b{};
        EXPECT_EQ(iplAudioBufferAllocate(c.context, c.channels, c.samples, c.buffer ? &b : nullptr), c.expected);
        // Holds for all rows: a refused call leaves the buffer without data.
        EXPECT_EQ(b.data, nullptr);
    }
}

TEST(RelativeDirectionTest, ExpressesTheSourceInTheListenersFrame) {
    Session session;
    struct Case {
        const char* name;
        IPLVector3 source, listener, ahead, up, expected;
    };
    // Right-handed axes: ahead is -z, up is +y, and right is ahead x up, here +x.
    const IPLVector3 o{0, 0, 0}, fwd{0, 0, -1}, up{0, 1, 0};
    // The answer is the unit vector to the source, split along right, up and minus ahead. Facing
    // +x, right is +z, so a source at (0, 0, -2) comes out as (-1, 0, 0). A source on the listener
    // has no direction and gives straight up. With ahead parallel to up the cross product
    // vanishes, and here all three parts are 0.
    const Case cases[] = {
        {"ahead", {0, 0, -5}, o, fwd, up, {0, 0, -1}},
        {"right", {3, 0, 0}, o, fwd, up, {1, 0, 0}},
        {"left", {-3, 0, 0}, o, fwd, up, {-1, 0, 0}},
        {"above", {0, 2, 0}, o, fwd, up, {0, 1, 0}},
        {"behind", {0, 0, 4}, o, fwd, up, {0, 0, 1}},
        {"listener moved", {1, 1, 1}, {1, 1, 3}, fwd, up, {0, 0, -1}},
        {"listener facing right", {5, 0, 0}, o, {1, 0, 0}, up, {0, 0, -1}},
        {"facing right, source ahead of the world", {0, 0, -2}, o, {1, 0, 0}, up, {-1, 0, 0}},
        {"diagonal", {1, 0, -1}, o, fwd, up, {0.70710678f, 0, -0.70710678f}},
        {"at the listener", {1, 2, 3}, {1, 2, 3}, fwd, up, {0, 1, 0}},
        {"ahead parallel to up", {3, 0, 0}, o, up, up, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IPLVector3 r = iplCalculateRelativeDirection(session.context, c.source, c.listener, c.ahead, c.up);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6);
        EXPECT_NEAR(r.z, c.expected.z, 1e-6);
    }
    // Without a context the answer is the zero vector, not the straight up given for a source on
    // the listener.
    const IPLVector3 r = iplCalculateRelativeDirection(nullptr, {1, 0, 0}, o, fwd, up);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
}

TEST(HrtfTest, RefusesWhatItCannotBuild) {
    IPLContextSettings cs{};
    cs.version = STEAMAUDIO_VERSION;
    IPLContext context = nullptr;
    ASSERT_EQ(iplContextCreate(&cs, &context), IPL_STATUS_SUCCESS);
    const IPLuint8 bytes[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        IPLint32 rate, frame;
        IPLHRTFType type;
        const char* file;
        const IPLuint8* data;
        int size;
        IPLerror expected;
    };
    // Two kinds of refusal. Arguments such as a rate or frame size of 0, or a SOFA type without a
    // source, give FAILURE. Requests that are well formed but have no usable data give
    // INITIALIZATION: the built-in set at 44100 Hz, or four bytes that are no SOFA file.
    const Case cases[] = {
        {"built-in", 48000, 256, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_SUCCESS},
        {"other frame size", 48000, 1024, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_SUCCESS},
        {"no data at 44100 Hz", 44100, 256, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_INITIALIZATION},
        {"rate 0", 0, 256, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_FAILURE},
        {"frame 0", 48000, 0, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_FAILURE},
        {"negative frame", 48000, -256, IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, IPL_STATUS_FAILURE},
        {"SOFA without source", 48000, 256, IPL_HRTFTYPE_SOFA, nullptr, nullptr, 0, IPL_STATUS_FAILURE},
        {"SOFA data of size 0", 48000, 256, IPL_HRTFTYPE_SOFA, nullptr, bytes, 0, IPL_STATUS_FAILURE},
        {"SOFA file", 48000, 256, IPL_HRTFTYPE_SOFA, "missing.sofa", nullptr, 0, IPL_STATUS_FAILURE},
        {"SOFA data", 48000, 256, IPL_HRTFTYPE_SOFA, nullptr, bytes, 4, IPL_STATUS_INITIALIZATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPLAudioSettings as{c.rate, c.frame};
        IPLHRTFSettings hs{c.type, c.file, c.data, c.size, 1.0f, IPL_HRTFNORMTYPE_NONE};
        IPLHRTF hrtf = nullptr;
        EXPECT_EQ(iplHRTFCreate(context, &as, &hs, &hrtf), c.expected);
        EXPECT_EQ(hrtf != nullptr, c.expected == IPL_STATUS_SUCCESS);
        // Also runs for the refused rows, where the handle is still null and the release does
        // nothing.
        iplHRTFRelease(&hrtf);
    }
    IPLAudioSettings as{48000, 256};
    IPLHRTFSettings hs{};
    IPLHRTF hrtf = nullptr;
    // Leaves out one argument at a time and keeps the others valid, so each refusal has a single
    // cause.
    EXPECT_EQ(iplHRTFCreate(nullptr, &as, &hs, &hrtf), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplHRTFCreate(context, nullptr, &hs, &hrtf), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplHRTFCreate(context, &as, nullptr, &hrtf), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplHRTFCreate(context, &as, &hs, nullptr), IPL_STATUS_FAILURE);
    // A handle of another kind is no context.
    EXPECT_EQ(iplHRTFCreate(reinterpret_cast<IPLContext>(&hs), &as, &hs, &hrtf), IPL_STATUS_FAILURE);
    iplContextRelease(&context);
}

TEST(HrtfTest, VolumeScalesAndNearZeroSilences) {
    Session session;
    const std::vector<float> in = noise(4 * kFrame, 9);
    // The reference, rendered with the session's own HRTF and the same input and direction.
    const Stereo unit = session.render(session.make_effect(), in, {toward(30)});
    // 3e-5 is about -90 dB; like 0 it is expected to give silence.
    for (float volume : {0.5f, 0.0f, 3e-5f}) {
        SCOPED_TRACE(volume);
        IPLAudioSettings as{kRate, kFrame};
        IPLHRTFSettings hs{IPL_HRTFTYPE_DEFAULT, nullptr, nullptr, 0, volume, IPL_HRTFNORMTYPE_NONE};
        IPLHRTF quiet = nullptr;
        ASSERT_EQ(iplHRTFCreate(session.context, &as, &hs, &quiet), IPL_STATUS_SUCCESS);
        // A fresh effect for each volume, so that no tail of the louder render before it leaks in.
        IPLBinauralEffect e = session.make_effect();
        Stereo out, block;
        for (int b = 0; b < 4; ++b) {
            // The buffer type holds non-const pointers, hence the cast; the input is meant to be
            // read, not written.
            float* ic[1] = {const_cast<float*>(in.data()) + b * kFrame};
            // Starts from ones, so a block that was left unwritten would add energy and fail the
            // comparison.
            block.left.assign(kFrame, 1.0f);
            block.right.assign(kFrame, 1.0f);
            float* oc[2] = {block.left.data(), block.right.data()};
            IPLAudioBuffer ib{1, kFrame, ic}, ob{2, kFrame, oc};
            // The effect was created with the session's HRTF. The one in the parameters is what
            // must take effect here.
            IPLBinauralEffectParams p{toward(30), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, quiet, nullptr};
            iplBinauralEffectApply(e, &p, &ib, &ob);
            out.left.insert(out.left.end(), block.left.begin(), block.left.end());
        }
        // Energy goes with the square of the volume: 0.5 leaves a quarter of the reference.
        const double expected = double(volume) * volume * energy(unit.left);
        EXPECT_NEAR(energy(out.left), volume >= 0.1f ? expected : 0.0, 1e-3 * energy(unit.left));
        iplHRTFRelease(&quiet);
    }
}

TEST(EffectTest, CreationRefusesBadArguments) {
    Session session;
    ASSERT_TRUE(session.ok());
    // Each bad setting is wrong in one field, so it is that field which is refused.
    IPLAudioSettings good{kRate, kFrame}, no_rate{0, kFrame}, no_frame{kRate, 0};
    IPLBinauralEffectSettings es{session.hrtf}, no_hrtf{nullptr};
    IPLBinauralEffect e = nullptr;
    EXPECT_EQ(iplBinauralEffectCreate(nullptr, &good, &es, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, nullptr, &es, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, &good, nullptr, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, &good, &es, nullptr), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, &no_rate, &es, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, &no_frame, &es, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(iplBinauralEffectCreate(session.context, &good, &no_hrtf, &e), IPL_STATUS_FAILURE);
    EXPECT_EQ(e, nullptr);
}

// Bad input gives a silent block (what output channels exist are zeroed) and no crash;
// the next good block renders as after a reset.
TEST(EffectTest, BadInputGivesSilence) {
    Session session;
    ASSERT_TRUE(session.ok());
    IPLBinauralEffect effect = session.make_effect();
    // A valid HRTF, but built for blocks of 512 samples, for the case in which it does not fit the
    // effect.
    IPLAudioSettings other{kRate, 512};
    IPLHRTFSettings hs{};
    hs.volume = 1.0f;
    IPLHRTF other_hrtf = nullptr;
    ASSERT_EQ(iplHRTFCreate(session.context, &other, &hs, &other_hrtf), IPL_STATUS_SUCCESS);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> in = noise(kFrame, 5), left(kFrame), right(kFrame);
    float* in_ch[1] = {in.data()};
    float* out_ch[2] = {left.data(), right.data()};
    float* null_ch[2] = {nullptr, nullptr};
    // The first channel is good and the second null, so looking at the first pointer alone would
    // miss the fault.
    float* half_ch[2] = {in.data(), nullptr};
    float* half_out[2] = {left.data(), nullptr};
    struct Case {
        const char* name;
        IPLAudioBuffer in, out;
        IPLVector3 direction;
        float blend;
        IPLHRTF hrtf;
        // False passes a null parameter pointer.
        bool params;
    };
    const IPLVector3 side = toward(60);
    const Case cases[] = {
        {"no params", {1, kFrame, in_ch}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, false},
        {"no HRTF", {1, kFrame, in_ch}, {2, kFrame, out_ch}, side, 1.0f, nullptr, true},
        {"HRTF of another frame size", {1, kFrame, in_ch}, {2, kFrame, out_ch}, side, 1.0f, other_hrtf, true},
        {"zero input channels", {0, kFrame, in_ch}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"input without data", {1, kFrame, nullptr}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"input channel null", {1, kFrame, null_ch}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"second of two input channels null", {2, kFrame, half_ch}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"output channel null", {1, kFrame, in_ch}, {2, kFrame, half_out}, side, 1.0f, session.hrtf, true},
        {"short input", {1, kFrame / 2, in_ch}, {2, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"one output channel", {1, kFrame, in_ch}, {1, kFrame, out_ch}, side, 1.0f, session.hrtf, true},
        {"short output", {1, kFrame, in_ch}, {2, kFrame - 1, out_ch}, side, 1.0f, session.hrtf, true},
        {"zero direction", {1, kFrame, in_ch}, {2, kFrame, out_ch}, {0, 0, 0}, 1.0f, session.hrtf, true},
        {"NaN direction", {1, kFrame, in_ch}, {2, kFrame, out_ch}, {nan, 0, -1}, 1.0f, session.hrtf, true},
        {"infinite direction", {1, kFrame, in_ch}, {2, kFrame, out_ch}, {0, inf, 0}, 1.0f, session.hrtf, true},
        {"NaN blend", {1, kFrame, in_ch}, {2, kFrame, out_ch}, side, nan, session.hrtf, true},
        {"HRTF handle of another kind", {1, kFrame, in_ch}, {2, kFrame, out_ch}, side, 1.0f,
         reinterpret_cast<IPLHRTF>(effect), true},
    };
    // What the good block after each bad one must equal: the same input and direction on an effect
    // without history.
    Stereo expected;
    session.apply(session.make_effect(), in.data(), side, expected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stereo warm;
        session.apply(effect, in.data(), toward(-100), warm);  // history to be forgotten
        // Neither silence nor likely output, so zeros found afterwards must have been written by
        // the call.
        std::fill(left.begin(), left.end(), 7.0f);
        std::fill(right.begin(), right.end(), 7.0f);
        IPLAudioBuffer ib = c.in, ob = c.out;
        IPLBinauralEffectParams p{c.direction, IPL_HRTFINTERPOLATION_BILINEAR, c.blend, c.hrtf, nullptr};
        EXPECT_EQ(iplBinauralEffectApply(effect, c.params ? &p : nullptr, &ib, &ob), IPL_AUDIOEFFECTSTATE_TAILCOMPLETE);
        // As many samples as the output buffer claims to have; in the short case the last element
        // of the vector lies outside it and is not checked.
        const int written = c.out.numSamples;
        for (int i = 0; i < written; ++i) ASSERT_EQ(left[size_t(i)], 0.0f) << i;
        // The right channel is checked only where the case has one: it may be missing from the
        // count or be a null pointer.
        const bool has_right = c.out.numChannels > 1 && c.out.data[1];
        for (int i = 0; i < written && has_right; ++i) ASSERT_EQ(right[size_t(i)], 0.0f) << i;
        Stereo after;
        session.apply(effect, in.data(), side, after);
        // Compared exactly: any rest of the block rendered at -100 before the bad call would
        // change these samples.
        for (int i = 0; i < kFrame; ++i) ASSERT_EQ(after.left[size_t(i)], expected.left[size_t(i)]) << i;
    }
    // No effect at all: nothing is touched.
    std::fill(left.begin(), left.end(), 7.0f);
    IPLAudioBuffer ib{1, kFrame, in_ch}, ob{2, kFrame, out_ch};
    IPLBinauralEffectParams p{side, IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, session.hrtf, nullptr};
    EXPECT_EQ(iplBinauralEffectApply(nullptr, &p, &ib, &ob), IPL_AUDIOEFFECTSTATE_TAILCOMPLETE);
    // Without an effect the output stays as it was, unlike the bad inputs above, whose output is
    // zeroed.
    EXPECT_EQ(left[0], 7.0f);
    iplHRTFRelease(&other_hrtf);
}

TEST(EffectTest, NormalCallsReportARemainingTailAndPeakDelays) {
    Session session;
    IPLBinauralEffect effect = session.make_effect();
    std::vector<float> in = noise(kFrame, 2), left(kFrame), right(kFrame);
    float* in_ch[1] = {in.data()};
    float* out_ch[2] = {left.data(), right.data()};
    IPLAudioBuffer ib{1, kFrame, in_ch}, ob{2, kFrame, out_ch};
    // Preset to -1, a time that no filter peak can have, so that unwritten values would fail.
    float peaks[2] = {-1, -1};
    IPLBinauralEffectParams p{toward(90), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, session.hrtf, peaks};
    // The filters ring on past the end of the block, so a normal call reports sound still to come.
    EXPECT_EQ(iplBinauralEffectApply(effect, &p, &ib, &ob), IPL_AUDIOEFFECTSTATE_TAILREMAINING);
    // The right ear's filter peaks first; the difference is the interaural delay.
    EXPECT_GT(peaks[0], peaks[1]);
    // The peaks are in seconds, left ear first. With the source at 90 degrees on the right, the
    // left ear is later by about 0.62 ms, some 30 samples at 48000 Hz.
    EXPECT_NEAR((peaks[0] - peaks[1]) * 1000.0f, 0.62f, 0.1f);
    EXPECT_LT(peaks[0], 0.005f);
}

// Two input channels: at full spatial blend both are averaged into one source.
TEST(EffectTest, StereoInputIsDownmixedAtFullBlend) {
    Session session;
    std::vector<float> a = noise(kFrame, 11), b = noise(kFrame, 12), mono(kFrame);
    // The average, not the sum: two equal channels must come out as loud as one.
    for (int i = 0; i < kFrame; ++i) mono[size_t(i)] = 0.5f * (a[size_t(i)] + b[size_t(i)]);
    Stereo expected;
    session.apply(session.make_effect(), mono.data(), toward(45), expected);
    std::vector<float> left(kFrame), right(kFrame);
    float* in_ch[2] = {a.data(), b.data()};
    float* out_ch[2] = {left.data(), right.data()};
    IPLAudioBuffer ib{2, kFrame, in_ch}, ob{2, kFrame, out_ch};
    IPLBinauralEffectParams p{toward(45), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, session.hrtf, nullptr};
    // A new effect, like the one for the reference, so that both start without history.
    iplBinauralEffectApply(session.make_effect(), &p, &ib, &ob);
    for (int i = 0; i < kFrame; ++i) ASSERT_NEAR(left[size_t(i)], expected.left[size_t(i)], 1e-6) << i;
    // At blend 0 each ear hears only its own channel, unfiltered (after the fixed delay).
    p.spatialBlend = 0.0f;
    // Again a new effect: the block before would otherwise still be heard in the delay and the
    // blend.
    iplBinauralEffectApply(session.make_effect(), &p, &ib, &ob);
    // The fixed delay is 8 samples, so a[0] comes out at left[8]; the samples before that have no
    // input to compare with.
    for (int i = 8; i < kFrame; ++i) {
        ASSERT_NEAR(left[size_t(i)], a[size_t(i - 8)], 1e-4) << i;
        ASSERT_NEAR(right[size_t(i)], b[size_t(i - 8)], 1e-4) << i;
    }
}

}  // namespace
