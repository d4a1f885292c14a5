#pragma once

namespace orv {

// Which implementation the pixel kernels of the imaging and rendering modules run. Every kernel
// keeps a plain scalar reference that is obviously right; the fast paths (lookup tables,
// interior/border splits, SIMD chosen by the processor) must give the same bytes.
enum class TKernelMode { Fast, Reference };

// The mode kernels use, read once per call. Starts as Reference when the environment variable
// ORV_REFERENCE_KERNELS is set to anything but "" or "0", otherwise Fast.
TKernelMode KernelMode();
// Changes the mode for every later call (tests run both paths and compare them).
void SetKernelMode(TKernelMode mode);
// Whether the processor runs the AVX2 fast paths (checked once).
bool CpuHasAvx2();

}  // namespace orv
