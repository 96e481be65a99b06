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

  # OpenAL Soft's own OpenAL32.dll for this architecture, which scripts/build.sh builds from
  # Debian's source. It goes beside the library, as in the add-on, so every program that loads
  # the library finds it there; tests that read OpenAL themselves link its import library.
  set(BELVARUND_OPENAL_SOFT_DIR ${PROJECT_SOURCE_DIR}/build/openal-soft/${BELVARUND_ARCH}
    CACHE PATH "Build folder of OpenAL Soft for this architecture (OpenAL32.dll, libOpenAL32.dll.a)")
  if(NOT EXISTS ${BELVARUND_OPENAL_SOFT_DIR}/OpenAL32.dll)
    message(FATAL_ERROR "No OpenAL32.dll in ${BELVARUND_OPENAL_SOFT_DIR}: scripts/build.sh builds it, "
      "or set BELVARUND_OPENAL_SOFT_DIR to OpenAL Soft's build folder for ${BELVARUND_ARCH}")
  endif()
  set(openal_dll ${CMAKE_BINARY_DIR}/bin/OpenAL32.dll)
  add_custom_command(
    OUTPUT ${openal_dll}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BELVARUND_OPENAL_SOFT_DIR}/OpenAL32.dll ${openal_dll}
    DEPENDS ${BELVARUND_OPENAL_SOFT_DIR}/OpenAL32.dll
    COMMENT "OpenAL Soft's OpenAL32.dll beside the library"
    VERBATIM)
  add_custom_target(belvarund_openal_dll DEPENDS ${openal_dll})
  add_dependencies(belvarund_audio belvarund_openal_dll)
  add_library(belvarund_openal_soft SHARED IMPORTED GLOBAL)
  set_target_properties(belvarund_openal_soft PROPERTIES
    IMPORTED_LOCATION ${openal_dll}
    IMPORTED_IMPLIB ${BELVARUND_OPENAL_SOFT_DIR}/libOpenAL32.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${BELVARUND_OPENAL_INCLUDE})
else()
  find_package(OpenAL REQUIRED)
  if(TARGET OpenAL::OpenAL)
    target_link_libraries(belvarund_audio PRIVATE OpenAL::OpenAL)
  else()
    target_include_directories(belvarund_audio PRIVATE ${OPENAL_INCLUDE_DIR})
    target_link_libraries(belvarund_audio PRIVATE ${OPENAL_LIBRARY})
  endif()
endif()
