// Conversions between the host's two float channels and the interleaved double pairs the stereo
// filters run on (channel 0 at even, channel 1 at odd indices, 16-byte aligned), and the chunk
// arithmetic shared by the stages that advance their ramps once per chunk.
#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace brisal
{
// What is left of a chunk after length more samples, when chunkLeft were left before (0 to chunk).
template <int chunk = 32>
constexpr int remainingInChunk (int chunkLeft, int length) noexcept
{
    const int r = (chunkLeft - length) % chunk;
    return r < 0 ? r + chunk : r;
}

inline void interleave (const float* left, const float* right, double* xy, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        const __m128d l0 = _mm_cvtps_pd (l), l1 = _mm_cvtps_pd (_mm_movehl_ps (l, l));
        const __m128d r0 = _mm_cvtps_pd (r), r1 = _mm_cvtps_pd (_mm_movehl_ps (r, r));
        _mm_store_pd (xy + 2 * i, _mm_unpacklo_pd (l0, r0));
        _mm_store_pd (xy + 2 * i + 2, _mm_unpackhi_pd (l0, r0));
        _mm_store_pd (xy + 2 * i + 4, _mm_unpacklo_pd (l1, r1));
        _mm_store_pd (xy + 2 * i + 6, _mm_unpackhi_pd (l1, r1));
    }
#endif
    for (; i < n; ++i)
    {
        xy[2 * i] = left[i];
        xy[2 * i + 1] = right[i];
    }
}

inline void deinterleave (const double* xy, float* left, float* right, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128d a = _mm_load_pd (xy + 2 * i), b = _mm_load_pd (xy + 2 * i + 2);
        const __m128d c = _mm_load_pd (xy + 2 * i + 4), d = _mm_load_pd (xy + 2 * i + 6);
        const __m128 l = _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpacklo_pd (a, b)), _mm_cvtpd_ps (_mm_unpacklo_pd (c, d)));
        const __m128 r = _mm_movelh_ps (_mm_cvtpd_ps (_mm_unpackhi_pd (a, b)), _mm_cvtpd_ps (_mm_unpackhi_pd (c, d)));
        _mm_storeu_ps (left + i, l);
        _mm_storeu_ps (right + i, r);
    }
#endif
    for (; i < n; ++i)
    {
        left[i] = (float) xy[2 * i];
        right[i] = (float) xy[2 * i + 1];
    }
}

// Mid (l + r) / 2 at even and side (l - r) / 2 at odd indices.
inline void interleaveMidSide (const float* left, const float* right, double* xy, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        xy[2 * i] = (l + r) / 2.0;
        xy[2 * i + 1] = (l - r) / 2.0;
    }
}

// Back from mid and side: left = m + s, right = m - s.
inline void deinterleaveMidSide (const double* xy, float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = (float) (xy[2 * i] + xy[2 * i + 1]);
        right[i] = (float) (xy[2 * i] - xy[2 * i + 1]);
    }
}
} // namespace brisal
