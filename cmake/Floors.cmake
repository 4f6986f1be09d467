# The floors of the libraries under src/, lowest first: one line a floor.
# A library builds only on libraries of lower floors: it links them and
# includes their headers, and reaches nothing on its own floor or above.
# A folder's Qt part (<folder>_qt, the files in <folder>/qt/) stands above its
# plain part. ql_library refuses a link that breaks the order when the build
# is generated; the test FolderFloors (cmake/CheckFloors.cmake) refuses such
# an include. A new library gets its line here; a library that needs one of
# its own floor or above moves up, or the record it needs moves down.
set(QL_FLOORS
  "coretal filtrix"
  "platform"
  "settings"
  "image settings_qt"
  "dicom image_qt metadata"
  "dicomconv formats graphics processing"
  "controls database graphics_qt"
  "controls_qt database_qt dicomdir options printing view"
  "dicomconv_qt dicomnet shell view_qt"
  "capture container dicomnet_qt documents shell_qt volume"
  "capture_qt container_qt documents_qt exchange fullmouth matrix overlay patients printing_qt thumbnails tomo toothmap_artwork"
  "bridges matrix_qt options_qt overlay_qt patients_qt thumbnails_qt volume_qt"
  "bridges_qt dicomdir_qt exchange_qt fullmouth_qt tomo_qt"
)

# Sets OUT to the floor of library NAME, or to -1 where the table has none.
function(ql_floor_of name out)
  set(floor 0)
  foreach(line IN LISTS QL_FLOORS)
    string(REPLACE " " ";" members "${line}")
    if(name IN_LIST members)
      set(${out} ${floor} PARENT_SCOPE)
      return()
    endif()
    math(EXPR floor "${floor} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()
