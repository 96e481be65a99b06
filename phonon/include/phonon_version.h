/* Interface version of this runtime: 4.8.1. */
#ifndef PHONON_VERSION_H
#define PHONON_VERSION_H

#define STEAMAUDIO_VERSION_MAJOR 4
#define STEAMAUDIO_VERSION_MINOR 8
#define STEAMAUDIO_VERSION_PATCH 1

/* 8 bits per part: major << 16 | minor << 8 | patch (4.8.1 = 0x00040801). */
#define STEAMAUDIO_VERSION                                              \
    (((unsigned int)(STEAMAUDIO_VERSION_MAJOR) << 16) |                 \
     ((unsigned int)(STEAMAUDIO_VERSION_MINOR) << 8) |                  \
     ((unsigned int)(STEAMAUDIO_VERSION_PATCH)))

#endif
