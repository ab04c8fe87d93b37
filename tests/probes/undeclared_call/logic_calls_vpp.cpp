// Never built by the build itself: a function as logic/ might write it, reaching the signal
// layer through a declaration of its own instead of the header it cannot see. Its library
// declares what logic/ declares, so its link probe must fail (link_probe_refuses_an_undeclared_call).
void SetVPP(int on);

void RaiseVppFromLogic() {
    SetVPP(1);
}
