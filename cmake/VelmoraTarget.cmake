# Settings every target of the project shares: warnings, and the sanitizers when asked for
# (VELMORA_SANITIZE: ON or address gives ASan + UBSan, thread gives TSan).
function(velmora_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS_FOR_GLOBAL_NAMESPACE)
    string(TOLOWER "${VELMORA_SANITIZE}" sanitize)
    if(sanitize STREQUAL "thread")
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
        # ThreadSanitizer cannot run the resolvers of functions cloned per processor at load time.
        target_compile_definitions(${target} PRIVATE VELMORA_NO_TARGET_CLONES)
    elseif(VELMORA_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()
