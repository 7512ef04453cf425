# The form headers that uic writes (ui_*.h, in each target's <target>_autogen/include) are Qt's generated code and
# are included as system headers, as Qt's own headers are. Their setupUi names its parameter after the form, which is
# also the name of the form's global window pointer, so a -Wshadow warning there says nothing about our code.
#
# quillmark_generated_headers_as_system(<folder>) does so for the targets defined in the folder and below it.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

function(quillmark_generated_headers_as_system folder)
    _quillmark_targets(${folder} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(autouic ${target} AUTOUIC)
        if(autouic AND type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
            # A folder given both as -I (by AUTOUIC) and as -isystem is searched as a system folder.
            get_target_property(binary_dir ${target} BINARY_DIR)
            target_include_directories(${target} SYSTEM PRIVATE ${binary_dir}/${target}_autogen/include)
        endif()
    endforeach()
endfunction()
