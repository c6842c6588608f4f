# bash completion for davova-lock
_davova_lock()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --level)
            COMPREPLY=($(compgen -W "0 1 2 3 4 rc4-40 rc4-128 aes-128 aes-256-r5 aes-256" -- "$cur"))
            return ;;
        --print)
            COMPREPLY=($(compgen -W "none low high full" -- "$cur"))
            return ;;
        --allow)
            local done=${cur%"${cur##*,}"}
            COMPREPLY=($(compgen -P "$done" -W "print-low print-high modify copy annotate
                fill-forms copy-access assemble" -- "${cur##*,}"))
            return ;;
        --change)
            COMPREPLY=($(compgen -W "none assembly forms comments all" -- "$cur"))
            return ;;
        --output)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --user-file|--owner-file|--files-from|--password-file)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --user|--owner|--password|--suffix|--jobs)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--user --user-file --owner --owner-file --level --allow --print
            --change --copy --copy-access --output --next-to-source --suffix -r --recursive
            --files-from -0 --skip-existing --dry-run --in-place --from-settings
            --allow-signed --jobs --json --password --password-file --unlock --info -h --help
            -V --version" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -X '!*.@(pdf|PDF)' -- "$cur") $(compgen -d -- "$cur"))
}
complete -o filenames -F _davova_lock davova-lock
