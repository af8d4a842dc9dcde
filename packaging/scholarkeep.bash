# Bash completion of scholarkeep: its options, subcommands and formats, the subject letters
# of `export` and `import --into` (read with `scholarkeep subjects` from the data directory
# named on the line) and the backup names of `restore`.

# COMP_WORDS joined again where bash broke a word at '=' or ':' (no blank between the
# parts), into the arrays _sk_words and the index _sk_cword.
_scholarkeep_words() {
    _sk_words=() _sk_cword=0
    if [[ -z ${COMP_LINE-} ]]; then
        _sk_words=("${COMP_WORDS[@]}") _sk_cword=$COMP_CWORD
        return
    fi
    local i w rest before start pos=0 end=-1
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        w=${COMP_WORDS[i]}
        rest=${COMP_LINE:pos}
        if [[ -z $w ]]; then
            start=${COMP_POINT:-${#COMP_LINE}}
        elif [[ $rest == *"$w"* ]]; then
            before=${rest%%"$w"*}
            start=$((pos + ${#before}))
        else
            start=$pos
        fi
        if ((i > 0 && start == end)); then
            _sk_words[${#_sk_words[@]} - 1]+=$w
        else
            _sk_words+=("$w")
        fi
        ((i == COMP_CWORD)) && _sk_cword=$((${#_sk_words[@]} - 1))
        pos=$((start + ${#w}))
        end=$pos
    done
}

# A word as the command would get it: quotes gone, a backslash outside them taken away.
_scholarkeep_dequote() {
    local w=$1
    case $w in
        \'*) w=${w#\'} w=${w%\'} ;;
        \"*) w=${w#\"} w=${w%\"} w=${w//\\\\/\\} ;;
        *) w=${w//\\\\/\\} ;;
    esac
    printf '%s' "$w"
}

# The settings of the line that choose the data directory: the /DRIVE:\DIR word and the
# --drive mappings.
_scholarkeep_place() {
    local i w
    for ((i = 2; i < ${#_sk_words[@]}; i++)); do
        ((i == _sk_cword)) && continue
        w=$(_scholarkeep_dequote "${_sk_words[i]}")
        case $w in
            /[A-Za-z]:*) printf '%s\n' "$w" ;;
            --drive)
                if ((i + 1 < ${#_sk_words[@]} && i + 1 != _sk_cword)); then
                    printf '%s\n' --drive "$(_scholarkeep_dequote "${_sk_words[i + 1]}")"
                fi
                ;;
        esac
    done
}

# File names as bash completes them: a folder ends in "/" with no blank after it, so that its
# files come next, and names are quoted where the shell needs it.
_scholarkeep_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

_scholarkeep() {
    local program=$1 cur prev sub _sk_words _sk_cword
    _scholarkeep_words
    cur=${_sk_words[_sk_cword]}
    prev=
    ((_sk_cword > 0)) && prev=${_sk_words[_sk_cword - 1]}
    sub=
    ((${#_sk_words[@]} > 1 && _sk_cword > 1)) && sub=${_sk_words[1]}
    local common="--data-directory --drive --printer --printer-encoding --paper --support-phone
        --no-bell --backups --order --desired-retention --maximum-interval --help"
    COMPREPLY=()

    case $prev in
        --printer-encoding)
            mapfile -t COMPREPLY < <(compgen -W "utf-8 cp437" -- "$cur")
            return
            ;;
        --paper)
            mapfile -t COMPREPLY < <(compgen -W "letter a4" -- "$cur")
            return
            ;;
        --order)
            mapfile -t COMPREPLY < <(compgen -W "random due" -- "$cur")
            return
            ;;
        --format)
            local formats="gift aiken csv"
            case $sub in
                stats | items) formats="text csv json" ;;
                history) formats="fsrs-csv" ;;
            esac
            mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
            return
            ;;
        --into)
            local place letters
            mapfile -t place < <(_scholarkeep_place)
            letters=$("$program" subjects "${place[@]}" 2>/dev/null | sed -n 's/^\([A-T]\)  .*/\1/p')
            mapfile -t COMPREPLY < <(compgen -W "$letters" -- "$cur")
            return
            ;;
        --data-directory)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --printer | -o | --output)
            _scholarkeep_files
            return
            ;;
        --drive | --support-phone | --backups | --subject | --desired-retention | \
            --maximum-interval | --count | --versions | --seed)
            return
            ;;
    esac

    if ((_sk_cword == 1)); then
        # The subcommands are the program's own table of them.
        local subcommands
        subcommands=$("$program" --list-commands 2>/dev/null)
        mapfile -t COMPREPLY < <(compgen -W "$subcommands $common --version" -- "$cur")
        return
    fi
    # Whether the subcommand's operand (FILE, LETTER, NAME) is still to come.
    local i operand=yes
    for ((i = 2; i < _sk_cword; i++)); do
        case ${_sk_words[i]} in
            --data-directory | --drive | --printer | --printer-encoding | --paper | --support-phone | \
                --backups | --order | --desired-retention | --maximum-interval | --format | --subject | --into | \
                -o | --output | --count | --versions | --seed) ((i++)) ;;
            -* | /[A-Za-z]:* | \'/* | \"/*) ;;
            *) operand= ;;
        esac
    done
    local options words=
    case $sub in
        import)
            options="$common --format --subject --into --dry-run --skip-bad --replace"
            ;;
        export | print-test | stats | items | optimize)
            case $sub in
                export) options="$common --format -o --output --skip-bad" ;;
                print-test) options="$common --count --versions --seed --shuffle-answers" ;;
                stats | items) options="$common --format" ;;
                optimize) options="$common --dry-run --reset" ;;
            esac
            if [[ -n $operand && $cur != -* ]]; then
                local place
                mapfile -t place < <(_scholarkeep_place)
                words=$("$program" subjects "${place[@]}" 2>/dev/null | sed -n 's/^\([A-T]\)  .*/\1/p')
            fi
            ;;
        backup) options="$common --list" ;;
        restore)
            options=$common
            if [[ -n $operand && $cur != -* ]]; then
                local place
                mapfile -t place < <(_scholarkeep_place)
                words=$("$program" backup --list "${place[@]}" 2>/dev/null |
                    sed -n '/^Skipped:/q; s/^  \([0-9][0-9-]*T[0-9][0-9-]*\) .*/\1/p')
            fi
            ;;
        config)
            # config set NAME VALUE: the names of the settings file, then the values of those
            # that have a few.
            if ((_sk_cword == 2)); then
                words=set
            elif [[ ${_sk_words[2]} == set ]]; then
                if ((_sk_cword == 3)); then
                    words="data-directory drive printer printer-encoding paper support-phone
                        no-bell backups order desired-retention maximum-interval"
                elif ((_sk_cword == 4)); then
                    case ${_sk_words[3]} in
                        order) words="random due" ;;
                        paper) words="letter a4" ;;
                        printer-encoding) words="utf-8 cp437" ;;
                        no-bell) words="yes no" ;;
                        data-directory)
                            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                            return
                            ;;
                    esac
                fi
                [[ -n $words ]] || return
            fi
            options=$common
            ;;
        subjects | due) options=$common ;;
        history) options="$common --format" ;;
        *) options="$common --version" ;;
    esac
    if [[ $sub == import && -n $operand && $cur != -* ]]; then
        _scholarkeep_files
        return
    fi
    if [[ $cur == -* || -z $words ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    fi
}

complete -F _scholarkeep scholarkeep
