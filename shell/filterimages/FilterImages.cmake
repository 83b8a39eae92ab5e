# The filter panel's eighteen images (":/images/<name>.png" and ":/images/<name>_selected.png"),
# made at build time by velmora-filter-images: the real filter stages run offscreen over a picture
# the tool draws. The stages need OpenGL, so the tool runs under its own Xvfb server with Mesa's
# software renderer, whatever display the build has.

add_executable(velmora-filter-images ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
velmora_target_defaults(velmora-filter-images)
target_link_libraries(velmora-filter-images PRIVATE engine platform)

# The catalogue's entries 0 to 8, in order, by the names the filter panel looks them up by.
set(VELMORA_FILTER_IMAGE_NAMES 原图 伽马线 反色 褐色怀旧 灰度 色彩 RGB 单色 漫画反色)

set(filter_images_dir ${CMAKE_CURRENT_BINARY_DIR}/filterimages)
set(filter_images "")
foreach(name IN LISTS VELMORA_FILTER_IMAGE_NAMES)
    list(APPEND filter_images ${filter_images_dir}/${name}.png ${filter_images_dir}/${name}_selected.png)
endforeach()

find_program(XVFB_RUN xvfb-run REQUIRED)
add_custom_command(
    OUTPUT ${filter_images}
    COMMAND ${CMAKE_COMMAND} -E env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=xcb_glx
            ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0
            ${XVFB_RUN} -a -s "-screen 0 640x480x24 +extension GLX"
            $<TARGET_FILE:velmora-filter-images> ${filter_images_dir} ${VELMORA_FILTER_IMAGE_NAMES}
    DEPENDS velmora-filter-images
    COMMENT "Making the filter panel's images with the filter stages"
    VERBATIM)

qt_add_resources(shell "filterimages"
    PREFIX /images
    BASE ${filter_images_dir}
    FILES ${filter_images})
