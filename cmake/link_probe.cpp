// The program of a link probe: it does nothing. What it checks is its link, which takes all
// of one folder's library and only the libraries that folder declares: a call into a folder
// not declared is an undefined reference, and the build stops there.
int main() {
    return 0;
}
