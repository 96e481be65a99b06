# ScreenReader on Windows: COM and OLE Automation for JAWS, user32 for the window and the
# screen-reader flag; NVDA's client is loaded at run time, so nothing links it.
if(WIN32)
  target_link_libraries(belvarund_audio PRIVATE ole32 oleaut32 user32 uuid)
endif()
