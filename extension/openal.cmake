# OpenALBackend links OpenAL Soft: Debian's libopenal natively; on Windows an import library
# for OpenAL32.dll, made here from our own list of the functions the backend calls.
# Debian's OpenAL headers serve both builds.
if(WIN32)
  # Only AL/ is copied: the Linux include folder must not reach the MinGW compiler.
  set(BELVARUND_OPENAL_INCLUDE ${CMAKE_BINARY_DIR}/openal-include)
  file(COPY /usr/include/AL DESTINATION ${BELVARUND_OPENAL_INCLUDE})
  set(BELVARUND_OPENAL_DEF ${CMAKE_CURRENT_SOURCE_DIR}/src/openal_imports.def)
  set(BELVARUND_OPENAL_IMPLIB ${CMAKE_BINARY_DIR}/openal-import/libOpenAL32.a)
  add_custom_command(
    OUTPUT ${BELVARUND_OPENAL_IMPLIB}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/openal-import
    COMMAND ${CMAKE_DLLTOOL} -d ${BELVARUND_OPENAL_DEF} -D OpenAL32.dll -l ${BELVARUND_OPENAL_IMPLIB}
    DEPENDS ${BELVARUND_OPENAL_DEF}
    COMMENT "Import library for OpenAL32.dll"
    VERBATIM)
  add_custom_target(belvarund_openal_import DEPENDS ${BELVARUND_OPENAL_IMPLIB})
  add_dependencies(belvarund_audio belvarund_openal_import)
  target_include_directories(belvarund_audio PRIVATE ${BELVARUND_OPENAL_INCLUDE})
  target_link_libraries(belvarund_audio PRIVATE ${BELVARUND_OPENAL_IMPLIB})
else()
  find_package(OpenAL REQUIRED)
  if(TARGET OpenAL::OpenAL)
    target_link_libraries(belvarund_audio PRIVATE OpenAL::OpenAL)
  else()
    target_include_directories(belvarund_audio PRIVATE ${OPENAL_INCLUDE_DIR})
    target_link_libraries(belvarund_audio PRIVATE ${OPENAL_LIBRARY})
  endif()
endif()
