#ifndef OMBRIX_M3G_VARIANT_H
#define OMBRIX_M3G_VARIANT_H

// The engine is built twice from the same sources. Exactly one of these selects the build:
//   OMBRIX_M3G_DESKTOP  the Java-hosted library: Java peers, JPEG decoding, Sprite3D,
//                       floating-point skinning;
//   OMBRIX_M3G_HANDSET  the handset program's engine: none of those, terse debug prints.
#if defined(OMBRIX_M3G_DESKTOP) == defined(OMBRIX_M3G_HANDSET)
#error "define exactly one of OMBRIX_M3G_DESKTOP and OMBRIX_M3G_HANDSET"
#endif

#ifdef OMBRIX_M3G_DESKTOP
#include <jni.h>
#endif

#endif
