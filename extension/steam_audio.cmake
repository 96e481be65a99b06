# SteamAudioBackend links the Steam Audio runtime (phonon) and miniaudio (header-only,
# compiled once in steam_miniaudio.cpp).
if(TARGET phonon)
  target_link_libraries(belvarund_audio PRIVATE phonon)
else()
  # The runtime's header alone, so that the library still compiles while phonon/ is being written.
  target_include_directories(belvarund_audio PRIVATE ${PROJECT_SOURCE_DIR}/phonon/include)
endif()

if(WIN32)
  # miniaudio loads its Windows audio APIs at run time; ole32 is the one it links directly.
  target_link_libraries(belvarund_audio PRIVATE ole32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(belvarund_audio PRIVATE Threads::Threads ${CMAKE_DL_LIBS} m)
endif()
