// linguarist-nothing: a console program that does nothing. bench/cli_bench.py
// times it as what starting any program under Wine costs.

int wmain() {
    return 0;
}
