# Windows (cross-built by scripts/windows): the system libraries.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# Windows' GL/gl.h stops at OpenGL 1.1; the later names (GL_CLAMP_TO_EDGE...) are in
# glext.h, which Linux's gl.h brings itself and GLFW includes when asked.
add_compile_definitions(GLFW_INCLUDE_GLEXT)
# pkg-config puts zlib before libpng in FreeType's libraries (its Requires order);
# a static link needs it again after libpng, whose writer calls deflate.
find_library(KESTRANE_WINDOWS_ZLIB NAMES libz.a REQUIRED)
set_property(TARGET PkgConfig::FREETYPE APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${KESTRANE_WINDOWS_ZLIB})

function(kestrane_windows_libraries)
  target_link_libraries(kestrane_system PUBLIC PkgConfig::GLFW3
                        winhttp ws2_32 gdi32 imm32 dwmapi shell32 ole32 uuid)
endfunction()

# Kestrane.exe: a GUI program with its icon, manifest and version, and the fonts
# it draws with beside it (Windows has no DejaVu Sans, Symbola or Noto Color Emoji).
function(kestrane_windows_program target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME Kestrane WIN32_EXECUTABLE ON)
  set(dir ${CMAKE_SOURCE_DIR}/src/system/windows)
  set(gen ${CMAKE_BINARY_DIR}/generated)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(MAGICK_CONVERT convert REQUIRED)
  set(KESTRANE_ICON ${gen}/kestrane.ico)
  set(sizes 16 24 32 48 64 256)
  set(pngs)
  foreach(size IN LISTS sizes)
    list(APPEND pngs ${gen}/icon-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${KESTRANE_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
    COMMAND ${CMAKE_COMMAND} -DRSVG=${RSVG_CONVERT} -DSVG=${CMAKE_SOURCE_DIR}/share/kestrane.svg
            -DOUT=${gen} "-DSIZES=${sizes}" -P ${CMAKE_SOURCE_DIR}/cmake/svg_to_pngs.cmake
    COMMAND ${MAGICK_CONVERT} ${pngs} ${KESTRANE_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/share/kestrane.svg ${CMAKE_SOURCE_DIR}/cmake/svg_to_pngs.cmake VERBATIM)
  set(KESTRANE_MANIFEST ${gen}/kestrane.manifest)
  configure_file(${dir}/kestrane.manifest ${KESTRANE_MANIFEST} @ONLY)
  configure_file(${dir}/kestrane.rc.in ${gen}/kestrane.rc @ONLY)
  set_source_files_properties(${gen}/kestrane.rc PROPERTIES OBJECT_DEPENDS "${KESTRANE_ICON};${KESTRANE_MANIFEST}")
  target_sources(${target} PRIVATE ${gen}/kestrane.rc)

  # The free fonts, with their licences, from Debian's font packages at build time.
  set(fonts
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
  set(licences
    /usr/share/doc/fonts-dejavu-core/copyright /usr/share/doc/fonts-symbola/copyright
    /usr/share/doc/fonts-noto-color-emoji/copyright)
  set(shipped)
  foreach(file IN LISTS fonts)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing (scripts/windows installs Debian's font packages)")
    endif()
    get_filename_component(name ${file} NAME)
    list(APPEND shipped ${CMAKE_BINARY_DIR}/fonts/${name})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fonts/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/fonts/${name} DEPENDS ${file} VERBATIM)
  endforeach()
  foreach(file IN LISTS licences)
    get_filename_component(package ${file} DIRECTORY)
    get_filename_component(package ${package} NAME)
    list(APPEND shipped ${CMAKE_BINARY_DIR}/fonts/${package}.copyright.txt)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fonts/${package}.copyright.txt
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/fonts/${package}.copyright.txt
      DEPENDS ${file} VERBATIM)
  endforeach()
  add_custom_target(kestrane_fonts ALL DEPENDS ${shipped})
  add_dependencies(${target} kestrane_fonts)
endfunction()

