package ombrix.conformance;
public class LeakCycleTest {}
