# bash completion for lexicard

# Whether a word that is no option (or an option's value) stands between
# the command at $1 and the word being completed.
_lexicard_has_file() {
    local j
    for ((j = $1 + 1; j < COMP_CWORD; j++)); do
        case ${COMP_WORDS[j]} in
            --count | --encoding) ((j++)) ;;
            -*) ;;
            *) return 0 ;;
        esac
    done
    return 1
}

_lexicard() {
    local cur prev command i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="export build scan convert new edit make sweep info check predict diff evaluate"
    command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            export | build | scan | convert | new | edit | make | sweep | info | check | predict | diff | evaluate)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    case $prev in
        --encoding)
            local encodings="cp1252 utf-8"
            case $command in
                make | sweep | evaluate) encodings="auto $encodings" ;;
            esac
            mapfile -t COMPREPLY < <(compgen -W "$encodings" -- "$cur")
            return
            ;;
        --to)
            mapfile -t COMPREPLY < <(compgen -W "wde pdb" -- "$cur")
            return
            ;;
        --pdb | --ref | --out | --in)
            _filedir '@(pdb|PDB|wde|WDE)'
            return
            ;;
        --words | --phrases | --text | --pruned-words | --pruned-phrases | --counts | --kept-words | --dropped-words | --save-counts | --held-out | --csv)
            _filedir
            return
            ;;
        --name | --limit | --limits | --min | --max | --count | --add | --remove | --set)
            return
            ;;
    esac

    local options
    case $command in
        "") options="--help --version --quiet -q $commands" ;;
        export) options="--pdb --words --phrases --force --encoding --help" ;;
        build) options="--words --phrases --ref --out --name --limit --pruned-words --pruned-phrases --force --encoding --help" ;;
        scan) options="--text --words --min --max --encoding --threads --help" ;;
        convert) options="--to --in --out --name --help" ;;
        new) options="--out --name --force --help" ;;
        edit) options="--add --remove --set --phrase --help" ;;
        make) options="--text --counts --phrases --ref --out --name --limit --min --max --kept-words --dropped-words --save-counts --most-frequent --force --encoding --threads --help" ;;
        sweep) options="--text --counts --phrases --held-out --limits --count --min --max --csv --encoding --json --threads --help" ;;
        info | diff) options="--json --help" ;;
        check) options="--help" ;;
        predict) options="--count --phrases --help" ;;
        evaluate) options="--count --encoding --json --threads --help" ;;
    esac
    if [[ $cur == -* || -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ $command == sweep ]] || { [[ $command == evaluate ]] && _lexicard_has_file "$i"; }; then
        _filedir  # the text, after the dictionary
    else
        _filedir '@(pdb|PDB|wde|WDE)'
    fi
}
complete -F _lexicard lexicard
