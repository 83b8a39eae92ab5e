# The filter panel's eighteen images (":/images/<name>.png" and ":/images/<name>_selected.png"),
# made at build time by velmora-filter-images: the real filter stages run offscreen over a picture
# the tool draws. The stages need OpenGL, so the tool runs under its own Xvfb server with Mesa's
# software renderer, whatever display the build has.
#
# Their captions speak the interface's language: the images captioned with the source texts are the
# default ones, and each translation but the source language's (velmora_<language>.qm, listed in
# velmora_qm_files) has its own set (":/images/<language>/<name>.png"), which the lookup by name
# prefers under that language.

add_executable(velmora-filter-images ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
velmora_target_defaults(velmora-filter-images)
target_link_libraries(velmora-filter-images PRIVATE engine platform)

# The catalogue's entries 0 to 8, in order, by the names the filter panel looks them up by.
set(VELMORA_FILTER_IMAGE_NAMES 原图 伽马线 反色 褐色怀旧 灰度 色彩 RGB 单色 漫画反色)
set(VELMORA_SOURCE_LANGUAGE zh_CN)

set(filter_images_dir ${CMAKE_CURRENT_BINARY_DIR}/filterimages)
function(velmora_filter_image_files out_var folder)
    set(files "")
    foreach(name IN LISTS VELMORA_FILTER_IMAGE_NAMES)
        list(APPEND files ${folder}/${name}.png ${folder}/${name}_selected.png)
    endforeach()
    set(${out_var} ${files} PARENT_SCOPE)
endfunction()

velmora_filter_image_files(filter_images ${filter_images_dir})
set(filter_image_outputs ${filter_images})
set(filter_image_translations "")
set(filter_image_languages "")
foreach(qm IN LISTS velmora_qm_files)
    get_filename_component(qm_name ${qm} NAME_WE)
    string(REGEX REPLACE "^velmora_" "" language ${qm_name})
    if(NOT language STREQUAL VELMORA_SOURCE_LANGUAGE)
        list(APPEND filter_image_languages ${language})
        list(APPEND filter_image_translations ${language} ${qm})
        velmora_filter_image_files(language_images ${filter_images_dir}/${language})
        list(APPEND filter_image_outputs ${language_images})
    endif()
endforeach()

find_program(XVFB_RUN xvfb-run REQUIRED)
add_custom_command(
    OUTPUT ${filter_image_outputs}
    COMMAND ${CMAKE_COMMAND} -E env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=xcb_glx
            ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0
            ${XVFB_RUN} -a -s "-screen 0 640x480x24 +extension GLX"
            $<TARGET_FILE:velmora-filter-images> ${filter_images_dir} ${VELMORA_FILTER_IMAGE_NAMES}
            ${filter_image_translations}
    DEPENDS velmora-filter-images ${velmora_qm_files}
    COMMENT "Making the filter panel's images with the filter stages"
    VERBATIM)

qt_add_resources(shell "filterimages"
    PREFIX /images
    BASE ${filter_images_dir}
    FILES ${filter_images})
foreach(language IN LISTS filter_image_languages)
    velmora_filter_image_files(language_images ${filter_images_dir}/${language})
    qt_add_resources(shell "filterimages_${language}"
        PREFIX /images/${language}
        BASE ${filter_images_dir}/${language}
        FILES ${language_images})
endforeach()
