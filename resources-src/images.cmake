# The resource folder next to the executables: the read-only files of resources/ linked in, plus the
# interface images rendered from the SVG sources listed in images.tsv.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(TS_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(TS_IMAGE_TABLE ${CMAKE_SOURCE_DIR}/resources-src/images.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TS_IMAGE_TABLE})

# Earlier build trees linked the whole source folder here; the folder is assembled now.
if(IS_SYMLINK ${TS_RESOURCE_DIR})
  file(REMOVE ${TS_RESOURCE_DIR})
endif()

file(STRINGS ${TS_IMAGE_TABLE} ts_image_rows REGEX "^[^#]")
set(ts_images)
set(ts_image_folders)
foreach(row IN LISTS ts_image_rows)
  string(REPLACE "\t" ";" cols "${row}")
  list(LENGTH cols ncols)
  if(NOT ncols EQUAL 6)
    message(FATAL_ERROR "images.tsv: a row needs 6 tab-separated columns: ${row}")
  endif()
  list(GET cols 0 file)
  list(GET cols 1 width)
  list(GET cols 2 height)
  list(GET cols 5 source)
  set(out ${TS_RESOURCE_DIR}/${file})
  get_filename_component(folder ${file} DIRECTORY)
  list(APPEND ts_image_folders ${folder})
  # Rendered beside the target and renamed, so a failed render leaves no half-written image.
  add_custom_command(OUTPUT ${out}
    COMMAND ${RSVG_CONVERT} --width ${width} --height ${height} --format png
            --output ${out}.part ${CMAKE_SOURCE_DIR}/resources-src/${source}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.part ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources-src/${source}
    COMMENT "Rendering ${file}"
    VERBATIM)
  list(APPEND ts_images ${out})
endforeach()
list(REMOVE_DUPLICATES ts_image_folders)

# The committed resources: a folder that also receives rendered images gets its files linked one by
# one, any other folder is linked whole.
file(MAKE_DIRECTORY ${TS_RESOURCE_DIR})
file(GLOB ts_resource_entries CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources
     ${CMAKE_SOURCE_DIR}/resources/*)
foreach(entry IN LISTS ts_resource_entries)
  set(src ${CMAKE_SOURCE_DIR}/resources/${entry})
  if(entry IN_LIST ts_image_folders AND IS_DIRECTORY ${src})
    file(MAKE_DIRECTORY ${TS_RESOURCE_DIR}/${entry})
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
    foreach(f IN LISTS files)
      file(CREATE_LINK ${src}/${f} ${TS_RESOURCE_DIR}/${entry}/${f} SYMBOLIC)
    endforeach()
  elseif(NOT EXISTS ${TS_RESOURCE_DIR}/${entry} OR IS_SYMLINK ${TS_RESOURCE_DIR}/${entry})
    file(CREATE_LINK ${src} ${TS_RESOURCE_DIR}/${entry} SYMBOLIC)
  endif()
endforeach()
foreach(folder IN LISTS ts_image_folders)
  file(MAKE_DIRECTORY ${TS_RESOURCE_DIR}/${folder})
endforeach()

add_custom_target(tessaro_images ALL DEPENDS ${ts_images})
