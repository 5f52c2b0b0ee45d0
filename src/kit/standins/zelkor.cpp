// Stand-in for the suite launcher Zelkor, which vorfax starts at its exit
// with the job name and the launcher digit: it does nothing.
int main() { return 0; }
