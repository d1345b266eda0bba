// QVL_INLINE: forced inlining for the small steps of the hot loops, so that
// each handler or pixel loop compiles to one straight routine.
#pragma once

#if defined(__GNUC__)
#define QVL_INLINE inline __attribute__((always_inline))
#else
#define QVL_INLINE inline
#endif

// QVL_NOINLINE: keeps a rare, heavy path out of a small hot function, so the
// hot one needs no register saves.
#if defined(__GNUC__)
#define QVL_NOINLINE __attribute__((noinline))
#else
#define QVL_NOINLINE
#endif
