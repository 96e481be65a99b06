# RawKeyboard on Windows: user32 for its message-only window, Raw Input and the foreground test.
if(WIN32)
  target_link_libraries(belvarund_audio PRIVATE user32)
endif()
