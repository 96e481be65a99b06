# SteamAudioBackend links the Steam Audio runtime (phonon) and miniaudio (header-only,
# compiled once in steam_miniaudio.cpp).
if(TARGET phonon)
  target_link_libraries(belvarund_audio PRIVATE phonon)
else()
  # The runtime's header alone, so that the library still compiles while phonon/ is being written.
  target_include_directories(belvarund_audio PRIVATE ${PROJECT_SOURCE_DIR}/phonon/include)
endif()

# Debian's miniaudio header sits among the system headers, which a cross compiler must not
# search; the build tree gets a folder holding only that header.
find_path(BELVARUND_MINIAUDIO_DIR miniaudio.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT BELVARUND_MINIAUDIO_DIR)
  message(FATAL_ERROR "miniaudio.h not found (Debian package libminiaudio-dev)")
endif()
configure_file(${BELVARUND_MINIAUDIO_DIR}/miniaudio.h ${CMAKE_BINARY_DIR}/miniaudio/miniaudio.h COPYONLY)
target_include_directories(belvarund_audio PRIVATE ${CMAKE_BINARY_DIR}/miniaudio)
# The device must be a real output: miniaudio's Null backend would "open" a device that plays
# into nothing on a machine without a sound card, and never give way to a real one.
target_compile_definitions(belvarund_audio PRIVATE MA_NO_NULL)

if(WIN32)
  # miniaudio loads its Windows audio APIs at run time; ole32 is the one it links directly.
  target_link_libraries(belvarund_audio PRIVATE ole32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(belvarund_audio PRIVATE Threads::Threads ${CMAKE_DL_LIBS} m)
endif()
